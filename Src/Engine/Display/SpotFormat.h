// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The byte layouts of hot spots ('SPT'), spot groups ('SP#') and cursors
// ('CUR'), little-endian. The engine reads them and the content compiler
// writes them through these functions, so both agree on every byte.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/Core/ResourceId.h"

namespace restag {
inline constexpr ResTag kSPT = MakeResTag("SPT");
inline constexpr ResTag kSPG = MakeResTag("SP#");
inline constexpr ResTag kCUR = MakeResTag("CUR");
} // namespace restag

// One spot: left, top, right, bottom in module coordinates (the engine
// reads right and bottom as exclusive), then an optional one-bit mask.
struct SSpotResource {
    int16_t left = 0;
    int16_t top = 0;
    int16_t right = 0;
    int16_t bottom = 0;
    bool hasMask = false;
    int32_t maskWidth = 0;  // right - left + 1
    int32_t maskHeight = 0; // bottom - top + 1
    int32_t maskRowBytes = 0;
    // maskRowBytes x maskHeight bytes, most significant bit leftmost; rows
    // the resource stops short of are zero (no pixel of the spot).
    std::vector<uint8_t> mask;
};

// The largest mask side we accept: a screen is 640 x 480, and a side far
// beyond it only comes from a damaged resource.
inline constexpr int32_t kMaxSpotMaskSide = 4096;

// Bytes of a mask row of `width` pixels: whole bytes, made even.
int32_t SpotMaskRowBytes(int32_t width);
// False for fewer than 8 bytes, and for a mask over an area with no
// width or height or a side beyond kMaxSpotMaskSide.
bool ParseSpotResource(const uint8_t* data, size_t size, SSpotResource& out);
std::vector<uint8_t> WriteSpotResource(const SSpotResource& spot);

// A group: a leading int16 nobody reads, then the spot ids. The count
// comes from the size, (size / 2) - 1.
std::vector<int16_t> ParseSpotGroup(const uint8_t* data, size_t size);
std::vector<uint8_t> WriteSpotGroup(const std::vector<int16_t>& ids);

// A cursor: the sprite id and the hot spot within the 32 x 32 cursor.
struct SCursorResource {
    int16_t spriteId = 0;
    int16_t hotX = 0;
    int16_t hotY = 0;
};
inline constexpr int32_t kCursorSide = 32;
bool ParseCursorResource(const uint8_t* data, size_t size, SCursorResource& out);
std::vector<uint8_t> WriteCursorResource(const SCursorResource& cursor);
