// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/SelfActingSupport.h"

#include "Ruvuzivi/Simulator/ValueText.h"

double SSelfActingDefinition::Value(size_t offset) const { return DecodePartValue(bytes.data() + offset); }

bool SSelfActingDefinition::Load(const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance)
{
    code = entry.code;
    variant = entry.variant;
    const auto fault = [&](const uint8_t* data, size_t size) {
        return partrec::SelfActingFault(entry.code, entry.variant, data, size, appearance);
    };
    return LoadCheckedDefinition(entry, fault, &bytes);
}

bool SSelfActingDefinition::LoadResistor(size_t offset, SResistorRecord* record) const
{
    return LoadResistorRecord(code, variant, Field(offset), record);
}

void MoveContactLeg(ResistorModel& contact, CircuitNode* from, CircuitNode* to)
{
    if (from)
        contact.DisconnectTerminal(from);
    if (to)
        contact.ConnectTerminal(to, 1);
}
