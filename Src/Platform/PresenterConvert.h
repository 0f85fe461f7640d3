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
        if (scale == 1) {
            const uint8_t* from = src + (x0 - left);
            Pixel* to = dst + x0;
            const int n = x1 - x0;
            int i = 0;
            if constexpr (sizeof(Pixel) == 4) {
                // Eight indexes a load, two colours a store.
                for (; i + 8 <= n; i += 8) {
                    uint64_t b = 0;
                    std::memcpy(&b, from + i, 8);
                    const uint64_t packed[4] = {
                        colours[b & 0xFF] | uint64_t{colours[(b >> 8) & 0xFF]} << 32,
                        colours[(b >> 16) & 0xFF] | uint64_t{colours[(b >> 24) & 0xFF]} << 32,
                        colours[(b >> 32) & 0xFF] | uint64_t{colours[(b >> 40) & 0xFF]} << 32,
                        colours[(b >> 48) & 0xFF] | uint64_t{colours[b >> 56]} << 32};
                    std::memcpy(to + i, packed, sizeof packed);
                }
            }
            for (; i < n; ++i)
                to[i] = static_cast<Pixel>(colours[from[i]]);
        } else if (scale == 2 && ((x0 - left) & 1) == 0 && ((x1 - left) & 1) == 0) {
            // Both output pixels of a screen pixel in one store.
            const uint8_t* from = src + ((x0 - left) >> 1);
            uint8_t* to = reinterpret_cast<uint8_t*>(dst + x0);
            const int n = (x1 - x0) >> 1;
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
        } else {
            for (int ox = x0; ox < x1; ++ox)
                dst[ox] = static_cast<Pixel>(colours[src[(ox - left) / scale]]);
        }
        const size_t bytes = static_cast<size_t>(x1 - x0) * sizeof(Pixel);
        const uint8_t* first = reinterpret_cast<const uint8_t*>(dst + x0);
        for (int k = 1; k < rows; ++k)
            std::memcpy(out + static_cast<ptrdiff_t>(oy + k) * outPitch + static_cast<ptrdiff_t>(x0) * sizeof(Pixel),
                        first, bytes);
        oy += rows;
    }
}

} // namespace platform
