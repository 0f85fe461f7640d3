// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The palette conversion both presenters put the screen's rectangles
// through, at a whole scale.
#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Platform/Presenter.h"

namespace platform {
namespace convert {

// n screen pixels from `from` through the colours, one output pixel each.
template <class Pixel>
inline void RowAtOne(const uint8_t* from, Pixel* to, int n, const uint32_t* colours)
{
    int i = 0;
    if constexpr (sizeof(Pixel) == 4) {
        // Eight indexes a load, two colours a store; each pair is stored
        // as it is made (gathered in an array first, the pairs went through
        // the stack, and a whole present took about an eighth longer).
        for (; i + 8 <= n; i += 8) {
            uint64_t b = 0;
            std::memcpy(&b, from + i, 8);
            for (int k = 0; k < 4; ++k, b >>= 16) {
                const uint64_t pair = colours[b & 0xFF] | uint64_t{colours[(b >> 8) & 0xFF]} << 32;
                std::memcpy(to + i + 2 * k, &pair, sizeof pair);
            }
        }
    }
    for (; i < n; ++i)
        to[i] = static_cast<Pixel>(colours[from[i]]);
}

// n screen pixels from `from` through the colours, two output pixels each:
// both in one store.
template <class Pixel>
inline void RowAtTwo(const uint8_t* from, Pixel* out, int n, const uint32_t* colours)
{
    uint8_t* to = reinterpret_cast<uint8_t*>(out);
    int i = 0;
    if constexpr (sizeof(Pixel) == 4) {
        for (; i + 8 <= n; i += 8, to += 16 * sizeof(Pixel)) {
            uint64_t b = 0;
            std::memcpy(&b, from + i, 8);
            uint64_t packed[8];
            for (int k = 0; k < 8; ++k) {
                const uint64_t c = colours[(b >> (8 * k)) & 0xFF];
                packed[k] = c | c << 32;
            }
            std::memcpy(to, packed, sizeof packed);
        }
    }
    for (; i < n; ++i, to += 2 * sizeof(Pixel)) {
        const Pixel c = static_cast<Pixel>(colours[from[i]]);
        const Pixel pair[2] = {c, c};
        std::memcpy(to, pair, sizeof pair);
    }
}

// Output pixels x0..x1-1 of one output row from the screen row `src`, whose
// pixel 0 begins at output x `left`, each screen pixel `scale` wide.
template <class Pixel>
inline void Row(const uint8_t* src, Pixel* dst, int x0, int x1, int left, int scale, const uint32_t* colours)
{
    if (scale == 1) {
        RowAtOne(src + (x0 - left), dst + x0, x1 - x0, colours);
    } else if (scale == 2 && ((x0 - left) & 1) == 0 && ((x1 - left) & 1) == 0) {
        RowAtTwo(src + ((x0 - left) >> 1), dst + x0, (x1 - x0) >> 1, colours);
    } else {
        for (int ox = x0; ox < x1; ++ox)
            dst[ox] = static_cast<Pixel>(colours[src[(ox - left) / scale]]);
    }
}

// Output row oy's pixels x0..x1-1 copied into the `rows` - 1 rows below it.
template <class Pixel>
inline void RepeatRow(uint8_t* out, int outPitch, int oy, int rows, int x0, int x1)
{
    const ptrdiff_t at = static_cast<ptrdiff_t>(x0) * static_cast<ptrdiff_t>(sizeof(Pixel));
    const size_t bytes = static_cast<size_t>(x1 - x0) * sizeof(Pixel);
    const uint8_t* first = out + static_cast<ptrdiff_t>(oy) * outPitch + at;
    for (int k = 1; k < rows; ++k)
        std::memcpy(out + static_cast<ptrdiff_t>(oy + k) * outPitch + at, first, bytes);
}

} // namespace convert

// One screen rectangle (inside the screen) through the colours into an
// output of pixels of type Pixel, each screen pixel a scale x scale block
// whose top-left corner is at (left + x * scale, top + y * scale); only what
// falls inside `into` (output pixels) is written.
template <class Pixel>
void Convert(const uint8_t* screen, int screenPitch, const ScreenRect& r, const uint32_t* colours, uint8_t* out,
             int outPitch, int scale, int left, int top, const SDL_Rect& into)
{
    const int x0 = std::max(into.x, left + r.x * scale);
    const int x1 = std::min(into.x + into.w, left + (r.x + r.w) * scale);
    const int y0 = std::max(into.y, top + r.y * scale);
    const int y1 = std::min(into.y + into.h, top + (r.y + r.h) * scale);
    if (x0 >= x1 || y0 >= y1)
        return;
    for (int oy = y0; oy < y1;) {
        const int sy = (oy - top) / scale;
        // The output rows this screen row covers: the first is converted,
        // the others copy it.
        const int rows = std::min(y1, top + (sy + 1) * scale) - oy;
        const uint8_t* src = screen + static_cast<ptrdiff_t>(sy) * screenPitch;
        Pixel* dst = reinterpret_cast<Pixel*>(out + static_cast<ptrdiff_t>(oy) * outPitch);
        convert::Row(src, dst, x0, x1, left, scale, colours);
        convert::RepeatRow<Pixel>(out, outPitch, oy, rows, x0, x1);
        oy += rows;
    }
}

} // namespace platform
