// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The resistor ('RES'): row 0 whole, row 1 burnt. An overloaded resistor
// burns out for good, with its sound, and its bin gets the item back.
#include <cstdint>

#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Parts/ModelRecordLoad.h"
#include "Ruvuzivi/Parts/ResistivePart.h"

class Resistor : public ResistivePart {
public:
    static constexpr int16_t kBurntRow = 1;

    Resistor(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
             SCircuitPartSignature signature, const SRotationImages& images, const uint8_t* resistorRecord,
             int16_t soundId);
    // Off the board here, where the picture still tells whether it burnt.
    ~Resistor() override;

    void UpdateAfterSolution(SCircuitState* state) override;
    int16_t IsBroken() override;
    bool Read(DataReader* reader) override;

private:
    int16_t mSoundId;
};

// The supply of one resistor kind with a burnt row: resistors and, with
// their blow sound, fuses ('FUZ', Fuse.h).
class ResistorSupply : public CircuitPartSupply {
public:
    // Null (and a trace) for a missing or damaged resistor record, or a
    // picture without its burnt row.
    static ResistorSupply* Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                  const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                                  const uint8_t* definition);

    CircuitBinPart* CreatePartAt(int16_t layer, CPoint16 position, int16_t angle) override;

    const partload::ResistorRecord& GetRecord() const { return mRecord; }
    int16_t GetSoundId() const { return mSoundId; }

protected:
    ResistorSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                   const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                   const partload::ResistorRecord& record, int16_t soundId);

private:
    partload::ResistorRecord mRecord;
    int16_t mSoundId;
};
