// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Turns a movie's pixels into indexes of the screen palette: 8-bit pixels
// stay as they are, 16-bit (5-5-5) and 24-bit (blue, green, red) pixels take
// the nearest palette entry. Nearest: the entries are searched from 0; an
// entry equal to the colour ends the search, else the smallest sum of the
// red, green and blue differences below 1536 wins, the lower index on ties.
//
// A pixel that is not black but comes out as index 0 (the transparent index
// of sprites, and the display's black) is given the palette's own black
// entry instead: the lowest of entries 10 to 245 that is pure black, or
// entry 14 when the palette has none.
#include <array>
#include <cstdint>
#include <vector>

#include "Platform/PaletteDevice.h"

class CMoviePalette {
public:
    using Entries = std::array<platform::PaletteEntry, 256>;
    static constexpr int kDistanceBound = 1536;
    static constexpr uint8_t kNoBlackEntry = 14;

    explicit CMoviePalette(const Entries& entries);

    const Entries& GetEntries() const { return mEntries; }
    // The nearest entry by the rule above, without the index-0 mend.
    uint8_t Nearest(uint8_t red, uint8_t green, uint8_t blue) const;
    // The index a pixel of that colour is drawn with.
    uint8_t Map(uint8_t red, uint8_t green, uint8_t blue);
    uint8_t Map555(uint16_t pixel);
    uint8_t GetZeroReplacement() const { return mZeroReplacement; }

    // Converts one row of `width` pixels of that depth (8, 16 or 24 bits)
    // into `out`; false, with `out` untouched, for any other depth.
    bool ConvertRow(const uint8_t* row, int bitsPerPixel, int width, uint8_t* out);

private:
    Entries mEntries;
    uint8_t mZeroReplacement = kNoBlackEntry;
    // Colours already mapped: 0x01RRGGBB keys, open addressing.
    static constexpr size_t kCacheSize = 1 << 14;
    std::vector<uint32_t> mCacheKeys;
    std::vector<uint8_t> mCacheValues;
};
