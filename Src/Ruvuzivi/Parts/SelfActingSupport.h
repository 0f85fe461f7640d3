// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the parts that act by themselves share: their definition, checked
// with its appearance before a supply is made of it, the resistor
// records it names, and the moving of a change-over contact's leg.
#include <cstdint>
#include <vector>

#include "Ruvuzivi/Parts/Records/PartRecords.h"
#include "Ruvuzivi/Parts/SwitchSupport.h"

struct SSelfActingDefinition {
    std::vector<uint8_t> bytes;
    int16_t Field(size_t offset) const { return partrec::RecordField(bytes.data(), offset); }
    // A part value {mantissa, exponent} at the offset.
    double Value(size_t offset) const;
    // False (and a trace) when the definition is missing or refused by
    // SelfActingFault.
    bool Load(const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance);
    // False (and a trace) when the 'RSM' of the id at the offset is missing
    // or short.
    bool LoadResistor(size_t offset, SResistorRecord* record) const;

    int32_t code = 0;
    int16_t variant = 0;
};

// Moves the changing leg (terminal 1) of a change-over contact from one
// node to the other; off the board either may be missing.
void MoveContactLeg(ResistorModel& contact, CircuitNode* from, CircuitNode* to);
