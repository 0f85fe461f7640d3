// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The resource layouts of animations: 'ANI' scripts (6-byte instruction
// records ended by opcode -1), 'AN_' preload lists and 'CUE' lip-sync
// tracks. The engine reads them, the content compiler writes them; every
// reader is bounded by the bytes it was given.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/Core/ResourceId.h"

namespace restag {
inline constexpr ResTag kANI = MakeResTag("ANI");
inline constexpr ResTag kAN_ = MakeResTag("AN_");
inline constexpr ResTag kCUE = MakeResTag("CUE");
} // namespace restag

namespace animres {

inline constexpr size_t kRecordSize = 6;
inline constexpr int16_t kEndOpcode = -1;

struct SRecord {
    int16_t opcode = 0;
    int32_t argument = 0;
    bool operator==(const SRecord&) const = default;
};

// The records up to (not including) the one with opcode -1, or up to the
// last whole record when the data ends first.
std::vector<SRecord> ParseRecords(const uint8_t* data, size_t size);
// The records and the closing opcode -1 (its argument 0).
std::vector<uint8_t> EncodeRecords(const std::vector<SRecord>& records);

// 'AN_': int16 count (0 counts as 1), 6 bytes unread, then 14-byte
// records with a sprite id at +0 and a sound id at +10.
inline constexpr size_t kPreloadHeader = 8;
inline constexpr size_t kPreloadRecord = 14;
struct SPreload {
    int16_t sprite = 0;
    int16_t sound = 0;
    bool operator==(const SPreload&) const = default;
};
// As many records as the count names and the data holds.
std::vector<SPreload> ParsePreload(const uint8_t* data, size_t size);
std::vector<uint8_t> EncodePreload(const std::vector<SPreload>& records);

// 'CUE': int16 count, then 12-byte records right after it: int32 time in
// milliseconds at +0, an int32 kind at +4 (ours write 1), int16 sprite id
// at +8, 2 bytes unread. The engine's lip sync shows every cue; the visual
// items take the picture of the last cue of the picture kind.
inline constexpr size_t kCueHeader = 2;
inline constexpr size_t kCueRecord = 12;
inline constexpr int32_t kCueKindPicture = 1;
struct SCue {
    int32_t milliseconds = 0;
    int16_t sprite = 0;
    int32_t kind = kCueKindPicture;
    bool operator==(const SCue&) const = default;
};
std::vector<SCue> ParseCues(const uint8_t* data, size_t size);
std::vector<uint8_t> EncodeCues(const std::vector<SCue>& cues);
// A cue time in ticks (60 a second), signed and truncating.
inline int32_t CueTicks(int32_t milliseconds) { return static_cast<int32_t>(int64_t{milliseconds} * 60 / 1000); }

} // namespace animres
