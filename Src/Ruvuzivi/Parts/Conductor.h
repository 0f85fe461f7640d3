// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The test pieces: conductors ('CND') and insulators ('INS', a very large
// resistance). Plain resistances whose picture never changes.
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Parts/ModelRecordLoad.h"
#include "Ruvuzivi/Parts/ResistivePart.h"

class Conductor : public ResistivePart {
public:
    using ResistivePart::ResistivePart;
};

class ConductorSupply : public CircuitPartSupply {
public:
    // Null (and a trace) for a missing or damaged resistor record.
    static ConductorSupply* Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                   const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                                   const uint8_t* definition);

    CircuitBinPart* CreatePartAt(int16_t layer, CPoint16 position, int16_t angle) override;

private:
    ConductorSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                    const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                    const partload::ResistorRecord& record);

    partload::ResistorRecord mRecord;
};
