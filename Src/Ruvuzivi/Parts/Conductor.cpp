// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/Conductor.h"

// Makes parts that act as one fixed resistance. Create loads the resistor record first and returns
// null when that fails, so no supply stands without a usable record. The supply keeps the record
// as a member, and each CreatePartAt call builds a new part from those bytes, then has the
// connectors made for it.
ConductorSupply* ConductorSupply::Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                         const partrec::SInventoryEntry& entry,
                                         const partrec::SPartAppearance& appearance, const uint8_t* definition)
{
    partload::ResistorRecord record;
    if (!partload::LoadResistorRecord(entry.code, entry, definition, record))
        return nullptr;
    return new ConductorSupply(description, schematicFlag, entry, appearance, record);
}

ConductorSupply::ConductorSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                 const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                                 const partload::ResistorRecord& record)
    : CircuitPartSupply(description, schematicFlag, entry, appearance, 1), mRecord(record)
{
}

CircuitBinPart* ConductorSupply::CreatePartAt(int16_t layer, CPoint16 position, int16_t angle)
{
    auto* part = new Conductor(position, layer, angle, GetSchematicFlag(), CString2(GetAppearance().name.c_str()),
                               GetSignature(), GetRotationImages(), mRecord.data());
    // The connectors are made for a given part, so the part has to be built first.
    CreateConnectorsFor(part);
    return part;
}
