// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Loading the model records a part definition names: a copy of exactly the
// record's bytes, refused when the record is missing or short, and the
// power tables of bulbs, heaters and spinners decoded from a definition.
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "Engine/Core/EResourceHolder.h"
#include "Engine/Core/ResourceCalls.h"
#include "Foundation/NArray.h"
#include "Foundation/SPowerRunTimeFrameRate.h"
#include "Ruvuzivi/Parts/Records/PartRecords.h"
#include "Ruvuzivi/Simulator/ResistorModel.h"

namespace partload {

template <size_t N>
bool LoadRecord(ResTag tag, int16_t id, std::array<uint8_t, N>& out)
{
    EResourceRef record;
    if (!record.Load(tag, id) || GetResourceSize(tag, id) < N)
        return false;
    std::memcpy(out.data(), record.mData, N);
    return true;
}

using ResistorRecord = std::array<uint8_t, kResistorRecordSize>;

// The resistor record at the definition's "resistance" field; false (and a
// trace) when it is missing, short, or of a resistance that is not a
// finite number.
bool LoadResistorRecord(int32_t partCode, const partrec::SInventoryEntry& entry, const uint8_t* definition,
                        ResistorRecord& out);

// The definition's table count (its last field); -1 for a negative count
// or one whose entries the definition does not hold in full.
int16_t TableCount(int32_t partCode, const uint8_t* definition, size_t size);

// Power thresholds in watts, table entries from the count on; false for one
// that is not a finite number or not above the one before (the first above
// 0). An array of chunk at least 1, as NArray needs.
bool DecodeThresholds(const uint8_t* entries, int16_t count, NArray<double>& out);
bool DecodeSpinnerRows(const uint8_t* entries, int16_t count, NArray<SPowerRunTimeFrameRate>& out);
inline int16_t ChunkFor(int16_t count) { return count > 0 ? count : int16_t{1}; }

// The power thresholds of a bulb or heater: its picture has a row for no
// power, one for each threshold and the burnt row. None (and a trace, with
// the kind's name) for a table cut short, more thresholds than the live
// rows, or thresholds that do not rise above 0.
std::optional<NArray<double>> LoadThresholds(const char* kind, const partrec::SInventoryEntry& entry,
                                             const partrec::SPartAppearance& appearance, const uint8_t* definition,
                                             size_t size);

// The number of leading thresholds at or below the power.
int16_t CountReached(const NArray<double>& thresholds, double power);
int16_t CountReached(const NArray<SPowerRunTimeFrameRate>& rows, double power);

} // namespace partload
