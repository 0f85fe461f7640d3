// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The distributor ('DST'): a rotary switch that also steps itself on, one
// position every `period` solutions of the circuit, at the speed chosen
// with the button on its picture. It starts stopped; each click on the
// button goes to the next speed and past the last one stops it, with the
// Control key the other way round.
#include <cstdint>

#include "Foundation/NArray.h"
#include "Ruvuzivi/Parts/RotaryControl.h"
#include "Ruvuzivi/Simulator/CircuitAutomatedItem.h"

inline constexpr int16_t kDistributorStopped = -1;

class Distributor : public RotarySwitch, public CircuitAutomatedItem {
public:
    Distributor(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
                SCircuitPartSignature signature, const SRotationImages& images, const SKnob& knob,
                const SResistorRecord& contact, const CRect16& speedButton, int16_t speedSound,
                const NArray<short>& periods);
    ~Distributor() override;

    void Attach(CircuitBoardPort* board) override;
    void Detach() override;
    void Write(DataWriter* writer) override;
    // A speed outside -1 to n - 1 is damage.
    bool Read(DataReader* reader) override;
    int16_t Click(CPoint16 point, int16_t modifiers) override;
    // Slot 11: over the speed button in the operate mode on the board the
    // operate cursor; elsewhere the knob's. The pointer's moves within
    // the part reach it through the board part's mouse-within.
    void UpdateCursor(CPoint16 point) override;
    // One position on, without a sound.
    void Run() override;

    void SetSpeed(int16_t index);
    int16_t GetSpeed() const { return mSpeed; }
    int16_t GetSpeedCount() const { return static_cast<int16_t>(mPeriods.GetSize()); }
    bool IsOverSpeedButton(CPoint16 point);
    const CRect16& GetTurnedSpeedButton()
    {
        UpdateTurn();
        return mTurnedSpeedButton;
    }

protected:
    void UpdateTurn() override;

private:
    CRect16 mSpeedButton;
    int16_t mSpeedSound;
    CRect16 mTurnedSpeedButton;
    int16_t mSpeed = kDistributorStopped;
    NArray<short> mPeriods;
};

class DistributorSupply : public CircuitPartSupply {
public:
    // Null (and a trace) for a definition the distributor cannot be made of.
    static DistributorSupply* Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                     const partrec::SInventoryEntry& entry,
                                     const partrec::SPartAppearance& appearance);

    CircuitBinPart* CreatePartAt(int16_t layer, CPoint16 position, int16_t angle) override;

private:
    DistributorSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                      const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                      const SSwitchDefinition& definition);

    SKnob mKnob;
    SResistorRecord mContact;
    CRect16 mSpeedButton;
    int16_t mSpeedSound;
    NArray<short> mPeriods;
};
