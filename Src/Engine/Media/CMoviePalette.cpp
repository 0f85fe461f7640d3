// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Media/CMoviePalette.h"

#include <cstdlib>

// Maps movie pixels to screen palette indexes through a cache of colours already seen. The
// constructor fixes the replacement for index 0 once, by scanning the program's entries upwards
// for the first pure black. ConvertRow picks the path by depth: 8-bit pixels are copied, while
// 16-bit and 24-bit ones go through Map, which asks Nearest only on a cache miss. The entries are
// copied in and stay fixed, so cached answers remain valid.
CMoviePalette::CMoviePalette(const Entries& entries)
    : mEntries(entries), mCacheKeys(kCacheSize, 0), mCacheValues(kCacheSize, 0)
{
    for (int i = platform::kFirstProgramEntry; i <= platform::kLastProgramEntry; ++i) {
        const platform::PaletteEntry& e = mEntries[size_t(i)];
        if (e.red == 0 && e.green == 0 && e.blue == 0) {
            mZeroReplacement = uint8_t(i);
            break;
        }
    }
}

uint8_t CMoviePalette::Nearest(uint8_t red, uint8_t green, uint8_t blue) const
{
    // The largest possible distance is 765, under the starting bound, so the first entry always
    // replaces this default.
    int best = 0;
    int bound = kDistanceBound;
    for (int i = 0; i < 256; ++i) {
        const platform::PaletteEntry& e = mEntries[size_t(i)];
        if (e.red == red && e.green == green && e.blue == blue)
            return uint8_t(i);
        const int d = std::abs(e.red - red) + std::abs(e.green - green) + std::abs(e.blue - blue);
        if (d < bound) {
            bound = d;
            best = i;
        }
    }
    return uint8_t(best);
}

uint8_t CMoviePalette::Map(uint8_t red, uint8_t green, uint8_t blue)
{
    // The top byte keeps black's key from being 0, which marks an empty slot.
    const uint32_t key = 0x01000000u | uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
    // The product's upper 14 bits give a slot from 0 to 16383.
    size_t slot = (key * 2654435761u) >> (32 - 14);
    for (size_t probe = 0; probe < 8; ++probe, slot = (slot + 1) & (kCacheSize - 1)) {
        if (mCacheKeys[slot] == key)
            return mCacheValues[slot];
        if (mCacheKeys[slot] == 0)
            break;
    }
    uint8_t index = Nearest(red, green, blue);
    if (index == 0 && (red | green | blue) != 0)
        index = mZeroReplacement;
    // A full neighbourhood is overwritten: the cache only saves time.
    mCacheKeys[slot] = key;
    mCacheValues[slot] = index;
    return index;
}

uint8_t CMoviePalette::Map555(uint16_t pixel)
{
    // Five bits become the upper five of eight, so 31 gives 248, not 255.
    const uint8_t red = uint8_t(((pixel >> 10) & 0x1F) << 3);
    const uint8_t green = uint8_t(((pixel >> 5) & 0x1F) << 3);
    const uint8_t blue = uint8_t((pixel & 0x1F) << 3);
    return Map(red, green, blue);
}

bool CMoviePalette::ConvertRow(const uint8_t* row, int bitsPerPixel, int width, uint8_t* out)
{
    switch (bitsPerPixel) {
    case 8:
        for (int x = 0; x < width; ++x)
            out[x] = row[x];
        return true;
    case 16:
        for (int x = 0; x < width; ++x)
            out[x] = Map555(uint16_t(row[2 * x] | row[2 * x + 1] << 8));
        return true;
    case 24:
        for (int x = 0; x < width; ++x)
            out[x] = Map(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        return true;
    default:
        return false;
    }
}
