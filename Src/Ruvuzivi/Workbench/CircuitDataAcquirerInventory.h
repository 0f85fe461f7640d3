// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One channel of the meter panel: a face with a well for the probes, three
// function buttons (V, A, Ohm) and three read-out lines, one per function.
// The probes or gauge of the active function wait in the well until a
// child drags them onto the board.
#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Core/CRect16.h"
#include "Foundation/XSortedList.h"
#include "Ruvuzivi/Parts/Records/MeterRecords.h"
#include "Visual/Base/CString2.h"
#include "Visual/Base/EDirector.h"
#include "Visual/ERadioButtonGroup.h"

class CircuitBoardPart;
class CircuitDataAcquirer;
class CircuitMultiTester;
class EFilmStrip;
class EGraphicText;

// The panel's resources.
inline constexpr int16_t kMeterFacePicture = 63;
// Volts; amperes and ohms the next two.
inline constexpr int16_t kMeterButtonPicture = 8850;
inline constexpr int16_t kMeterButtonWidth = 11;
inline constexpr int16_t kMeterButtonHeight = 22;
inline constexpr int16_t kMeterButtonSound = 976;
inline constexpr int16_t kMeterFont = 953;
inline constexpr int16_t kMeterReadoutWidth = 83;
inline constexpr int16_t kMeterReadoutHeight = 12;
inline constexpr int16_t kMeterMessageList = 920;
inline constexpr int16_t kMeterNotJoined = 2;
inline constexpr int16_t kMeterOutOfRange = 3;
inline constexpr int16_t kMeterFunctions = 3;

// A function button of a channel: a click selects its function.
class SelectDataAcquirerButton : public EFilmStripUpDownButton {
public:
    SelectDataAcquirerButton(EDirector* owner, CPoint16 position, int16_t pictureId, CircuitMultiTester* tester,
                             int16_t function, int16_t channel);
    void Execute(int16_t modifiers) override;

private:
    CircuitMultiTester* mTester;
    int16_t mFunction;
    int16_t mChannel;
};

class DataAcquirerButtonGroup : public ERadioButtonGroup<EFilmStripUpDownButton*> {
public:
    DataAcquirerButtonGroup(EDirector* owner, int16_t channel)
        : ERadioButtonGroup<EFilmStripUpDownButton*>(owner), mChannel(channel) {}
    int16_t GetChannel() const { return mChannel; }

private:
    int16_t mChannel;
};

class CircuitDataAcquirerInventory : public EDirector {
public:
    // The panel rectangle, buttons and read-outs of the channel.
    static CRect16 PanelRect(int16_t channel);
    static CPoint16 ButtonPoint(int16_t channel, int16_t function);
    static CPoint16 ReadoutPoint(int16_t channel, int16_t function);

    CircuitDataAcquirerInventory(CircuitMultiTester* owner, int16_t index, CRect16 panel, int16_t layer);
    ~CircuitDataAcquirerInventory() override;

    // The channel's probe list: an acquirer for each entry it can make one
    // of, in list order.
    void LoadProbeList(int16_t listId);
    // Null for a code that is no probe code or a damaged function.
    CircuitDataAcquirer* CreateAcquirer(const partrec::SProbeListEntry& entry);
    CircuitDataAcquirer* FindAcquirer(const SCircuitPartSignature& signature) const;
    // An index past the list does nothing.
    void SelectByIndex(int16_t index);
    void SelectAcquirer(CircuitDataAcquirer* acquirer);
    void SyncButtons();
    // Rewrites every read-out; 1 when every function has a number. Only a
    // read-out whose text or colour changed is drawn again.
    int16_t UpdateReadouts();
    // A probe or gauge was dropped from the well onto the board: once the
    // function has all its parts there, the channel moves on to the next
    // function still waiting in the well.
    void OnProbePlaced(CircuitBoardPart* part);
    void Command(int16_t code, intptr_t parameter) override;

    // The read-out text of a reading.
    static void DescribeReading(int16_t result, double value, int16_t unit, CString2* text);

    int16_t GetIndex() const { return mIndex; }
    int32_t GetAcquirerCount() const { return static_cast<int32_t>(mAcquirers.size()); }
    CircuitDataAcquirer* GetAcquirer(int32_t index) const;
    // -1 without a current function.
    int16_t GetCurrentIndex() const { return mCurrent; }
    CircuitDataAcquirer* GetCurrent() const { return GetAcquirer(mCurrent); }
    const XSortedList<SCircuitPartSignature>& GetSignatures() const { return mSignatures; }
    EFilmStrip* GetFace() const { return mFace.get(); }
    DataAcquirerButtonGroup* GetButtons() const { return mButtons.get(); }
    EGraphicText* GetReadout(int32_t index) const;
    // Texts drawn again since the channel was made.
    int32_t GetReadoutRedraws() const { return mRedraws; }

private:
    struct SReadout {
        std::unique_ptr<EGraphicText> text;
        CString2 shown;
        int16_t colour = -1;
        bool drawn = false;
        // The reading the text was made of.
        int16_t result = -1;
        int16_t unit = 0;
        double value = 0;
    };
    int32_t IndexOf(const CircuitDataAcquirer* acquirer) const;
    // The picture of the button of the index-th function: V, A or Ohm.
    int16_t ButtonPicture(int16_t index) const;

    int16_t mIndex;
    CRect16 mPanel;
    int16_t mLayer;
    int16_t mCurrent = -1;
    std::unique_ptr<EFilmStrip> mFace;
    std::unique_ptr<DataAcquirerButtonGroup> mButtons;
    XSortedList<SCircuitPartSignature> mSignatures;
    std::vector<SReadout> mReadouts;
    std::vector<std::unique_ptr<CircuitDataAcquirer>> mAcquirers;
    int32_t mRedraws = 0;
};
