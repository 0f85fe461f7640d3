// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One measuring function of a meter channel: the voltmeter, the ammeter or
// the ohmmeter. It owns the probe or gauge a child puts on the board, keeps
// it in the channel's well while it is not on the board, reads it back from
// lab data, and turns the circuit solution into one reading.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Core/CRect16.h"
#include "Foundation/CircuitBoardPosition.h"
#include "Foundation/SCircuitPartSignature.h"
#include "Ruvuzivi/Parts/Records/MeterRecords.h"
#include "Ruvuzivi/Parts/Records/PartRecords.h"
#include "Ruvuzivi/Parts/SRotationImages.h"
#include "Ruvuzivi/Simulator/ResistorModel.h"
#include "Visual/Base/EDirector.h"

class CircuitBoardPart;
class CircuitBoardPort;
class DataReader;
class VoltageProbe;
class CurrentGauge;
class ResistanceGauge;

// What GetReading answers.
inline constexpr int16_t kNoReading = 0;
inline constexpr int16_t kReadingMessage = 1;
inline constexpr int16_t kReadingValue = 2;

class CircuitDataAcquirer : public EDirector {
public:
    // Null (and a trace) when the probe record is of another code or
    // short, or its appearance or model records are missing or damaged:
    // the channel then goes without this function.
    static CircuitDataAcquirer* Create(CRect16 panel, int16_t layer, const partrec::SProbeListEntry& entry);

    ~CircuitDataAcquirer() override;

    // 1002 goes on with this acquirer as its parameter.
    void Command(int16_t code, intptr_t parameter) override;

    // Shows (1) or hides (0) the function's parts that are not on the board.
    virtual void Activate(int16_t shown) = 0;
    // kNoReading, kReadingMessage or kReadingValue; the unit always, the
    // value only with a value.
    virtual int16_t GetReading(double* value, int16_t* unit) = 0;
    // One probe entry of lab data: a new part on the recorded hole in place
    // of the old one. False (nothing changed) for an entry that is cut
    // short, damaged or does not go on the board.
    virtual bool ReadProbes(CircuitBoardPort* board, DataReader* reader, int16_t takeFromBin) = 0;
    // Reads the entry as ReadProbes would and says whether it would be
    // taken, changing nothing; `legs` gets the holes its legs would go
    // into. Here a gauge's: a turned part's placement, every leg over a hole.
    virtual bool CheckProbes(CircuitBoardPort* board, DataReader* reader,
                             std::vector<CircuitBoardPosition>* legs) const;
    virtual void StartBlinking() = 0;
    virtual void StopBlinking() = 0;
    // Whether the part is one of this function's.
    virtual bool Owns(const CircuitBoardPart* part) const = 0;

    void SetActive(int16_t flag);
    int16_t IsActive() const { return mActive; }
    const partrec::SPartAppearance& GetPartRecord() const { return mAppearance; }
    const SCircuitPartSignature& GetSignature() const { return mSignature; }
    int16_t GetReadoutColour() const { return mReadoutColour; }
    const CRect16& GetPanelRect() const { return mPanel; }

    // Into the channel's well: hidden, any bounds, the channel's layer,
    // then centred in the well (a tip in its half).
    void ParkProbe(CircuitBoardPart* part);
    // A part that left the board: parked while this function is active,
    // hidden otherwise.
    void ReturnProbe(CircuitBoardPart* part);
    // A drag of one of the parts makes this the active function of its
    // channel.
    void OnDragStarted();

protected:
    CircuitDataAcquirer(CRect16 panel, int16_t layer, const partrec::SProbeRecord& record,
                        const partrec::SPartAppearance& appearance, const partrec::SProbeListEntry& entry);
    // The well a part is parked in.
    virtual CRect16 ParkRect(const CircuitBoardPart* part) const;
    // The part's connectors from the appearance.
    void CreateConnectors(CircuitBoardPart* part) const;
    // The deletion of a part: off its board first.
    static void DeletePart(CircuitBoardPart* part);

    int16_t mLayer;

private:
    int16_t mActive = 0;
    CRect16 mPanel;
    int16_t mReserved;
    int16_t mReadoutColour;
    SCircuitPartSignature mSignature;
    partrec::SPartAppearance mAppearance;
};

class VoltageDropAcquirer : public CircuitDataAcquirer {
public:
    VoltageDropAcquirer(CRect16 panel, int16_t layer, const partrec::SProbeRecord& record,
                        const partrec::SPartAppearance& appearance, const partrec::SProbeListEntry& entry);
    ~VoltageDropAcquirer() override;

    void Activate(int16_t shown) override;
    int16_t GetReading(double* value, int16_t* unit) override;
    bool ReadProbes(CircuitBoardPort* board, DataReader* reader, int16_t takeFromBin) override;
    // A tip's placement and which tip it is.
    bool CheckProbes(CircuitBoardPort* board, DataReader* reader,
                     std::vector<CircuitBoardPosition>* legs) const override;
    void StartBlinking() override;
    void StopBlinking() override;
    bool Owns(const CircuitBoardPart* part) const override;

    // A tip never shares a hole with the other tip.
    int16_t IsTipSpotFree(const VoltageProbe* tip) const;
    VoltageProbe* GetRedTip() const { return mRed; }
    VoltageProbe* GetBlackTip() const { return mBlack; }

protected:
    CRect16 ParkRect(const CircuitBoardPart* part) const override;

private:
    VoltageProbe* MakeTip(int16_t flag, CPoint16 position, int16_t layer);

    VoltageProbe* mRed = nullptr;
    VoltageProbe* mBlack = nullptr;
};

class CurrentAcquirer : public CircuitDataAcquirer {
public:
    CurrentAcquirer(CRect16 panel, int16_t layer, const partrec::SProbeRecord& record,
                    const partrec::SPartAppearance& appearance, const partrec::SProbeListEntry& entry,
                    const std::array<uint8_t, kResistorRecordSize>& shunt);
    ~CurrentAcquirer() override;

    void Activate(int16_t shown) override;
    int16_t GetReading(double* value, int16_t* unit) override;
    bool ReadProbes(CircuitBoardPort* board, DataReader* reader, int16_t takeFromBin) override;
    void StartBlinking() override;
    void StopBlinking() override;
    bool Owns(const CircuitBoardPart* part) const override;
    CurrentGauge* GetGauge() const { return mGauge; }

private:
    CurrentGauge* MakeGauge(CPoint16 position, int16_t layer, int16_t angle);

    std::array<uint8_t, kResistorRecordSize> mShunt;
    SRotationImages mImages;
    CurrentGauge* mGauge = nullptr;
};

// Bytes of a current source record: the current, one part value.
inline constexpr size_t kCurrentSourceRecordSize = 4;

class ResistanceAcquirer : public CircuitDataAcquirer {
public:
    ResistanceAcquirer(CRect16 panel, int16_t layer, const partrec::SProbeRecord& record,
                       const partrec::SPartAppearance& appearance, const partrec::SProbeListEntry& entry,
                       const std::array<uint8_t, kCurrentSourceRecordSize>& source,
                       const std::array<uint8_t, kResistorRecordSize>& internal);
    ~ResistanceAcquirer() override;

    void Activate(int16_t shown) override;
    int16_t GetReading(double* value, int16_t* unit) override;
    bool ReadProbes(CircuitBoardPort* board, DataReader* reader, int16_t takeFromBin) override;
    void StartBlinking() override;
    void StopBlinking() override;
    bool Owns(const CircuitBoardPart* part) const override;
    ResistanceGauge* GetGauge() const { return mGauge; }

private:
    ResistanceGauge* MakeGauge(CPoint16 position, int16_t layer, int16_t angle);

    std::array<uint8_t, kCurrentSourceRecordSize> mSource;
    std::array<uint8_t, kResistorRecordSize> mInternal;
    SRotationImages mImages;
    ResistanceGauge* mGauge = nullptr;
};
