// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The palette conversion both presenters put the screen's rectangles
// through, at a whole scale.
//
// Each output row a screen row covers is written in the same pass as the
// first (not copied from it afterwards), and on x86 four colours go out in
// one 16-byte store, already repeated for the scale: at x2 a screen pixel
// costs one table look-up and half a store per output row, where converting
// one row and copying it to the next cost four 8-byte stores and a reload.
#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Platform/Presenter.h"

namespace platform {
namespace convert {

template <class Pixel>
inline void Put(uint8_t* row, int x, uint32_t value)
{
    const Pixel v = static_cast<Pixel>(value);
    std::memcpy(row + static_cast<ptrdiff_t>(x) * static_cast<ptrdiff_t>(sizeof(Pixel)), &v, sizeof v);
}

// Output pixels x0..x1-1 (part of one screen pixel's block, or of a few)
// of `rows` output rows from `out` on, one at a time: the ends of a
// rectangle cut inside a screen pixel.
template <class Pixel>
inline void Cut(const uint8_t* src, uint8_t* out, ptrdiff_t pitch, int rows, int x0, int x1, int left, int scale,
                const uint32_t* colours)
{
    for (int ox = x0; ox < x1; ++ox) {
        const uint32_t c = colours[src[(ox - left) / scale]];
        for (int k = 0; k < rows; ++k)
            Put<Pixel>(out + k * pitch, ox, c);
    }
}

// n screen pixels from `from` through the colours into one output row, one
// output pixel each: eight indexes a load, two colours a store (a vector
// made of them first costs more than it saves).
template <class Pixel>
inline void RowAtOne(const uint8_t* from, uint8_t* out, int n, const uint32_t* colours)
{
    int i = 0;
    if constexpr (sizeof(Pixel) == 4) {
        for (; i + 8 <= n; i += 8) {
            uint64_t b = 0;
            std::memcpy(&b, from + i, 8);
            for (int k = 0; k < 4; ++k, b >>= 16) {
                const uint64_t pair = colours[b & 0xFF] | uint64_t{colours[(b >> 8) & 0xFF]} << 32;
                std::memcpy(out + 4 * (i + 2 * k), &pair, sizeof pair);
            }
        }
    }
    for (; i < n; ++i)
        Put<Pixel>(out, i, colours[from[i]]);
}

// n screen pixels from `from`, each a block `scale` output pixels wide,
// into `rows` output rows from `out` on (each `pitch` bytes below the
// last), pixel by pixel.
template <class Pixel>
inline void PlainSpan(const uint8_t* from, uint8_t* out, ptrdiff_t pitch, int rows, int n, int scale,
                      const uint32_t* colours)
{
    for (int i = 0; i < n; ++i, out += static_cast<ptrdiff_t>(scale) * static_cast<ptrdiff_t>(sizeof(Pixel))) {
        const uint32_t c = colours[from[i]];
        for (int k = 0; k < rows; ++k)
            for (int j = 0; j < scale; ++j)
                Put<Pixel>(out + k * pitch, j, c);
    }
}

#if defined(__SSE2__)
// Screen pixels 0..3 at `from` through the colours, in one vector.
inline __m128i Four(const uint8_t* from, const uint32_t* colours)
{
    uint32_t b = 0;
    std::memcpy(&b, from, 4);
    return _mm_setr_epi32(static_cast<int>(colours[b & 0xFF]), static_cast<int>(colours[(b >> 8) & 0xFF]),
                          static_cast<int>(colours[(b >> 16) & 0xFF]), static_cast<int>(colours[b >> 24]));
}

inline void Store(uint8_t* at, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v); }

// The same with 32-bit pixels, four screen pixels at a time (scale 1 goes
// row by row, through RowAtOne).
inline void Span32(const uint8_t* from, uint8_t* out, ptrdiff_t pitch, int rows, int n, int scale,
                   const uint32_t* colours)
{
    int i = 0;
    switch (scale) {
    case 2:
        for (; i + 4 <= n; i += 4, out += 32) {
            const __m128i v = Four(from + i, colours);
            const __m128i a = _mm_unpacklo_epi32(v, v), b = _mm_unpackhi_epi32(v, v);
            for (int k = 0; k < rows; ++k) {
                Store(out + k * pitch, a);
                Store(out + k * pitch + 16, b);
            }
        }
        break;
    case 3:
        for (; i + 4 <= n; i += 4, out += 48) {
            const __m128i v = Four(from + i, colours);
            const __m128i a = _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 0, 0));
            const __m128i b = _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 1, 1));
            const __m128i c = _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 2));
            for (int k = 0; k < rows; ++k) {
                Store(out + k * pitch, a);
                Store(out + k * pitch + 16, b);
                Store(out + k * pitch + 32, c);
            }
        }
        break;
    default:
        // Four output pixels of one colour a store, the rest one by one.
        for (; i < n; ++i, out += static_cast<ptrdiff_t>(scale) * 4) {
            const uint32_t c = colours[from[i]];
            const __m128i v = _mm_set1_epi32(static_cast<int>(c));
            for (int k = 0; k < rows; ++k) {
                int j = 0;
                for (; j + 4 <= scale; j += 4)
                    Store(out + k * pitch + 4 * j, v);
                for (; j < scale; ++j)
                    Put<uint32_t>(out + k * pitch, j, c);
            }
        }
        break;
    }
    PlainSpan<uint32_t>(from + i, out, pitch, rows, n - i, scale, colours);
}
#endif

template <class Pixel>
inline void Span(const uint8_t* from, uint8_t* out, ptrdiff_t pitch, int rows, int n, int scale,
                 const uint32_t* colours)
{
#if defined(__SSE2__)
    if constexpr (sizeof(Pixel) == 4) {
        Span32(from, out, pitch, rows, n, scale, colours);
        return;
    }
#endif
    PlainSpan<Pixel>(from, out, pitch, rows, n, scale, colours);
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
    if (scale == 1) {
        for (int oy = y0; oy < y1; ++oy)
            convert::RowAtOne<Pixel>(screen + static_cast<ptrdiff_t>(oy - top) * screenPitch + (x0 - left),
                                     out + static_cast<ptrdiff_t>(oy) * outPitch +
                                         static_cast<ptrdiff_t>(x0) * static_cast<ptrdiff_t>(sizeof(Pixel)),
                                     x1 - x0, colours);
        return;
    }
    // The screen columns whose blocks lie wholly inside x0..x1 (x0 - left
    // is not negative: x0 is at or right of the rectangle's first block);
    // what `into` cuts off a block at either end is written pixel by pixel.
    const int first = (x0 - left + scale - 1) / scale;
    const int last = (x1 - left) / scale;
    const bool blocks = first < last;
    const int headEnd = blocks ? left + first * scale : x1;
    const int tailBegin = blocks ? left + last * scale : x1;
    const ptrdiff_t pitch = outPitch;
    for (int oy = y0; oy < y1;) {
        const int sy = (oy - top) / scale;
        // The output rows this screen row covers, all written at once.
        const int rows = std::min(y1, top + (sy + 1) * scale) - oy;
        const uint8_t* src = screen + static_cast<ptrdiff_t>(sy) * screenPitch;
        uint8_t* row = out + static_cast<ptrdiff_t>(oy) * pitch;
        convert::Cut<Pixel>(src, row, pitch, rows, x0, headEnd, left, scale, colours);
        if (blocks)
            convert::Span<Pixel>(src + first, row + static_cast<ptrdiff_t>(headEnd) * sizeof(Pixel), pitch, rows,
                                 last - first, scale, colours);
        convert::Cut<Pixel>(src, row, pitch, rows, tailBegin, x1, left, scale, colours);
        oy += rows;
    }
}

} // namespace platform
