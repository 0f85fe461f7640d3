// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/SpotFormat.h"

#include <algorithm>
#include <cstring>

namespace {

// Turns spots, spot groups and cursors into little-endian bytes and back. Get16 and Put16 carry
// each 16-bit field in either direction, so the byte order is settled in one place. The readers
// test the size before they touch the data and answer a bad resource with false or an empty list.
// The writers build a fresh vector.
int16_t Get16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

void Put16(std::vector<uint8_t>& out, int32_t v)
{
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

} // namespace

// A width of 17 needs 3 bytes and gets 4; a width of 16 needs 2 and keeps them.
int32_t SpotMaskRowBytes(int32_t width)
{
    int32_t bytes = (width + 7) / 8;
    if (bytes & 1)
        ++bytes;
    return bytes;
}

// The result is built in a local and moved to out last, so a refused resource leaves out
// unchanged.
bool ParseSpotResource(const uint8_t* data, size_t size, SSpotResource& out)
{
    if (!data || size < 8)
        return false;
    SSpotResource spot;
    spot.left = Get16(data);
    spot.top = Get16(data + 2);
    spot.right = Get16(data + 4);
    spot.bottom = Get16(data + 6);
    if (size > 8) {
        // The mask counts both edges: left 10 and right 10 make one column. 32-bit arithmetic
        // keeps extreme corners from overflowing.
        const int32_t width = int32_t{spot.right} - spot.left + 1;
        const int32_t height = int32_t{spot.bottom} - spot.top + 1;
        if (width <= 0 || height <= 0 || width > kMaxSpotMaskSide || height > kMaxSpotMaskSide)
            return false;
        spot.hasMask = true;
        spot.maskWidth = width;
        spot.maskHeight = height;
        spot.maskRowBytes = SpotMaskRowBytes(width);
        // A short mask is filled up with zero bits, never left undefined.
        spot.mask.assign(static_cast<size_t>(spot.maskRowBytes) * static_cast<size_t>(height), 0);
        const size_t have = std::min(size - 8, spot.mask.size());
        std::memcpy(spot.mask.data(), data + 8, have);
    }
    out = std::move(spot);
    return true;
}

std::vector<uint8_t> WriteSpotResource(const SSpotResource& spot)
{
    std::vector<uint8_t> out;
    Put16(out, spot.left);
    Put16(out, spot.top);
    Put16(out, spot.right);
    Put16(out, spot.bottom);
    if (spot.hasMask) {
        // The mask size comes from the rectangle, not from maskRowBytes; the copy is padded or cut
        // to fit it.
        const size_t bytes = static_cast<size_t>(SpotMaskRowBytes(int32_t{spot.right} - spot.left + 1)) *
                             static_cast<size_t>(int32_t{spot.bottom} - spot.top + 1);
        std::vector<uint8_t> mask = spot.mask;
        mask.resize(bytes, 0);
        out.insert(out.end(), mask.begin(), mask.end());
    }
    return out;
}

std::vector<int16_t> ParseSpotGroup(const uint8_t* data, size_t size)
{
    std::vector<int16_t> ids;
    if (!data || size < 2)
        return ids;
    // 7 bytes give 3 - 1 = 2 ids, the odd byte ignored. The size test above keeps this from
    // wrapping below zero.
    const size_t count = size / 2 - 1;
    ids.reserve(count);
    for (size_t i = 0; i < count; ++i)
        ids.push_back(Get16(data + 2 + 2 * i));
    return ids;
}

std::vector<uint8_t> WriteSpotGroup(const std::vector<int16_t>& ids)
{
    std::vector<uint8_t> out;
    Put16(out, static_cast<int32_t>(ids.size()));
    for (int16_t id : ids)
        Put16(out, id);
    return out;
}

bool ParseCursorResource(const uint8_t* data, size_t size, SCursorResource& out)
{
    if (!data || size < 6)
        return false;
    out.spriteId = Get16(data);
    out.hotX = Get16(data + 2);
    out.hotY = Get16(data + 4);
    return true;
}

std::vector<uint8_t> WriteCursorResource(const SCursorResource& cursor)
{
    std::vector<uint8_t> out;
    Put16(out, cursor.spriteId);
    Put16(out, cursor.hotX);
    Put16(out, cursor.hotY);
    return out;
}
