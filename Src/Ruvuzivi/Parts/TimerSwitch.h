// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The timer switch ('TIM'): a changeover contact from the common leg 3 to
// the zero side (leg 1) while no time remains and to the running side
// (leg 2) while it does, and a drive (a resistor between legs 4 and 5).
// A child sets whole seconds with clicks (Control takes one back); while
// the drive takes its threshold's power the setting counts down in
// wall-clock seconds of the solutions. The picture shows the seconds left,
// rounded up: image base + 2n (and its turned partner) for n seconds.
#include <cstdint>

#include "Engine/Core/CRect16.h"
#include "Ruvuzivi/Parts/CircuitBinPart.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Parts/SwitchSupport.h"

class TimerSwitch : public CircuitBinPart {
public:
    TimerSwitch(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
                SCircuitPartSignature signature, const SRotationImages& images, const SResistorRecord& contact,
                const SResistorRecord& drive, double threshold, int16_t stepSound, int16_t largest,
                const CRect16& rect);
    ~TimerSwitch() override;

    void Attach(CircuitBoardPort* board) override;
    void Detach() override;
    void ConnectTerminal(CircuitNode* node, int16_t terminal) override;
    void DisconnectTerminal(CircuitNode* node, int16_t terminal) override;
    void UpdateAfterSolution(SCircuitState* state) override;
    void UpdateCursor(CPoint16 point) override;
    // "<name>: <drive threshold as a power>".
    void DescribeHelp() override;
    // The placement, then the remaining seconds.
    void Write(DataWriter* writer) override;
    // False for remaining seconds that are no finite number; they are
    // brought to 0 to the largest setting.
    bool Read(DataReader* reader) override;
    // Operate mode on the board: a step up (down with Control), repeated
    // every 5 ticks after the first 5 while held over the part.
    int16_t Click(CPoint16 point, int16_t modifiers) override;

    bool IsAtZero() const { return GetImageId() == mBaseImage; }
    bool IsAtMax() const { return GetImageId() == mBaseImage + 2 * mLargest; }
    double GetRemaining() const { return mRemaining; }
    // The seconds the picture shows.
    int16_t GetShownSeconds() const { return static_cast<int16_t>((GetImageId() - mBaseImage) / 2); }
    void StepUp();
    void StepDown();
    ResistorModel& GetContact() { return mContact; }
    ResistorModel& GetDrive() { return mDrive; }

private:
    void UpdatePicture();
    void UpdateContact();
    // After a step: the board solves at once when the contact moved.
    void AfterStep(bool wasAtZero);

    double mThreshold;
    int16_t mStepSound;
    int16_t mLargest;
    CRect16 mRect;
    CircuitNode* mZeroNode = nullptr;
    CircuitNode* mRunningNode = nullptr;
    ResistorModel mContact;
    ResistorModel mDrive;
    double mLastTime = -1;
    double mRemaining = 0;
    int16_t mBaseImage;
    // Whether contact terminal 1 is on the zero side.
    bool mSyncedZero = true;
};

class TimerSwitchSupply : public CircuitPartSupply {
public:
    // Null (and a trace) for a definition no timer can be made of: a
    // largest setting under 1, or one of its pictures missing.
    static TimerSwitchSupply* Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                     const partrec::SInventoryEntry& entry,
                                     const partrec::SPartAppearance& appearance);

    CircuitBinPart* CreatePartAt(int16_t layer, CPoint16 position, int16_t angle) override;

private:
    TimerSwitchSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                      const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                      const SResistorRecord& contact, const SResistorRecord& drive, double threshold,
                      int16_t stepSound, int16_t largest, const CRect16& rect);

    SResistorRecord mContact;
    SResistorRecord mDrive;
    double mThreshold;
    int16_t mStepSound;
    int16_t mLargest;
    CRect16 mRect;
};
