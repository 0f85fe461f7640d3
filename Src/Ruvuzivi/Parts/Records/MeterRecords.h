// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The byte layouts of the meter panel's resources, shared by the content
// compiler and the panel. Little-endian, as every resource.
//
// 'TIV' probe list (id 105 + channel): int16 count, then count entries of
//   6 bytes {int32 probe code ('VPB', 'IPB' or 'RPB'), int16 probe record
//   id}.
// Probe record (type = probe code): int16 fields {reserved, 'CGO' id,
//   read-out colour}, then for 'IPB' the shunt's 'RSM' id, for 'RPB' the
//   test current's 'ISR' id and the internal resistor's 'RSM' id.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/Core/ResourceId.h"
#include "Foundation/SCircuitPartSignature.h"

namespace partrec {

inline constexpr ResTag kProbeListTag = MakeResTag("TIV");
inline constexpr int16_t kFirstProbeListId = 105;
inline constexpr size_t kProbeListEntrySize = 6;

struct SProbeListEntry {
    int32_t code = 0;
    int16_t id = 0;
    bool operator==(const SProbeListEntry&) const = default;
};

// The entries the list holds: a count beyond the bytes is cut to the
// whole entries present, a negative count (or a list without its count)
// gives none. Never reads past size.
std::vector<SProbeListEntry> ParseProbeList(const uint8_t* data, size_t size);
std::vector<uint8_t> EncodeProbeList(const std::vector<SProbeListEntry>& entries);

struct SProbeRecord {
    int16_t reserved = 0;
    int16_t appearanceId = 0;
    int16_t readoutColour = 0;
    int16_t firstModelId = 0;  // 'IPB' shunt RSM, 'RPB' test current ISR
    int16_t secondModelId = 0; // 'RPB' internal RSM
};

// Whether the code is one of the three probe codes.
bool IsProbeCode(int32_t code);
// The bytes of the code's probe record; 0 for another code.
size_t ProbeRecordSize(int32_t code);
// False for another code or a record shorter than the code's fields.
bool ParseProbeRecord(int32_t code, const uint8_t* data, size_t size, SProbeRecord& out);
std::vector<uint8_t> EncodeProbeRecord(int32_t code, const SProbeRecord& record);

} // namespace partrec
