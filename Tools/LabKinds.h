// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The kinds of the lab containers: a lab's name as plain text, and the
// slot table that orders the labs, written big-endian as the ready-made
// labs keep it. Content/README.md describes them.
#include "Tools/ContentCompiler.h"

#include <cstdint>
#include <vector>

namespace content {

// The most slots a lab container has.
inline constexpr size_t kMaxLabSlots = 250;

// TAG ID text "TEXT": the text's bytes, without a terminating zero.
std::vector<uint8_t> BuildText(const SKindInput& in);
// TAG ID slot-table SOURCE: one lab id a line, in slot order (0 an empty
// slot); each entry {16-bit word 0, signed 16-bit lab id}, big-endian.
std::vector<uint8_t> BuildSlotTable(const SKindInput& in);
// The lab ids of a table the slot-table kind wrote, in slot order.
std::vector<int16_t> SlotTableLabs(const std::vector<uint8_t>& table);

} // namespace content
