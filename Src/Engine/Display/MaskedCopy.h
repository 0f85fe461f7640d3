// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The zaravi developers
#pragma once
// The transparent copy of one row of 8-bit pixels: each non-zero source
// pixel is written over the destination, and a zero leaves the destination
// as it was. Every sprite and every transparent block goes through it, so
// it is the hottest loop of the program: it works on 32 pixels at a time,
// comparing them with zero and blending, with no branch that depends on
// the picture (but for rows of fewer than 8), so its speed does not hang on
// how the pixels fall nor on where the linker happens to put it.
//
// The result is the one-pixel-at-a-time loop's, byte for byte, for any two
// ranges, overlapping ones included: where the destination starts inside
// the source (a block moved right within one row) that loop reads pixels
// it has just written, and only it gives that result, so it does the row.
// A blended 32 pixels are stored whole; where the source is zero the
// destination's own byte goes back, so nothing outside the row is touched.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pixelops {

// One pixel at a time: the definition of the copy.
inline void CopyRowTransparentBytewise(uint8_t* to, const uint8_t* from, size_t width)
{
    for (size_t i = 0; i < width; ++i)
        if (from[i] != 0)
            to[i] = from[i];
}

// The wide forms below read a block before they write it, so they give the
// byte loop's result unless the destination starts inside the source;
// CopyRowTransparent sends those rows to the byte loop.
namespace maskedcopy {

// Eight pixels in a 64-bit word; a byte's top bit of `nonZero` is set
// where the byte is not zero (without the borrow that the shorter test
// lets run into the next byte).
inline uint64_t Load8(const uint8_t* at)
{
    uint64_t v;
    std::memcpy(&v, at, 8);
    return v;
}

inline uint64_t Blended8(uint64_t s, uint64_t d)
{
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    const uint64_t nonZero = (((s & kLow7) + kLow7) | s) & kHigh;
    const uint64_t take = (nonZero >> 7) * 0xFF;
    return (s & take) | (d & ~take);
}

inline void Blend8(uint8_t* to, const uint8_t* from)
{
    const uint64_t d = Blended8(Load8(from), Load8(to));
    std::memcpy(to, &d, 8);
}

// Whether the two rows share no byte: then a block done twice comes out
// as done once, so a row's last pixels can be done as one more block that
// ends where the row ends.
inline bool Apart(const uint8_t* to, const uint8_t* from, size_t width)
{
    const auto t = reinterpret_cast<uintptr_t>(to), f = reinterpret_cast<uintptr_t>(from);
    return t - f >= width && f - t >= width; // unsigned: either order
}

#if defined(__GNUC__) // GCC and Clang, on every target: SSE2, NEON, or plain words
using Pixels16 = uint8_t __attribute__((vector_size(16)));

inline Pixels16 Load16(const uint8_t* at)
{
    Pixels16 v;
    std::memcpy(&v, at, 16);
    return v;
}

// Where s is zero, d; elsewhere s.
inline Pixels16 Blended16(Pixels16 s, Pixels16 d) { return s | (d & reinterpret_cast<Pixels16>(s == 0)); }

inline void Blend16(uint8_t* to, const uint8_t* from)
{
    const Pixels16 d = Blended16(Load16(from), Load16(to));
    std::memcpy(to, &d, 16);
}
#endif

} // namespace maskedcopy

// Eight pixels at a time, for compilers without vector types.
inline void CopyRowTransparentWords(uint8_t* to, const uint8_t* from, size_t width)
{
    size_t i = 0;
    for (; i + 8 <= width; i += 8)
        maskedcopy::Blend8(to + i, from + i);
    if (i < width && width >= 8 && maskedcopy::Apart(to, from, width)) {
        maskedcopy::Blend8(to + width - 8, from + width - 8);
        return;
    }
    CopyRowTransparentBytewise(to + i, from + i, width - i);
}

#if defined(__GNUC__)
// Sixteen pixels at a time, two a step. Where the rows share no byte, the
// last 16 are one more block ending at the row's end, read before anything
// is written and written last: the pixels it shares with the block before
// come out as that block left them, and no load waits on a store it
// half overlaps (which costs more than the block itself on the short rows
// that dirty rectangles cut). A row of 8 to 15 pixels goes the same way
// as two words. Rows that share bytes, and shorter ones, go in whole
// blocks, then a word, then one pixel at a time.
inline void CopyRowTransparentVectors(uint8_t* to, const uint8_t* from, size_t width)
{
    if (width >= 16 && maskedcopy::Apart(to, from, width)) {
        const maskedcopy::Pixels16 lastFrom = maskedcopy::Load16(from + width - 16);
        const maskedcopy::Pixels16 lastTo = maskedcopy::Load16(to + width - 16);
        size_t i = 0;
        for (; i + 32 < width; i += 32) {
            maskedcopy::Blend16(to + i, from + i);
            maskedcopy::Blend16(to + i + 16, from + i + 16);
        }
        if (i + 16 < width)
            maskedcopy::Blend16(to + i, from + i);
        const maskedcopy::Pixels16 last = maskedcopy::Blended16(lastFrom, lastTo);
        std::memcpy(to + width - 16, &last, 16);
        return;
    }
    if (width >= 8 && width < 16 && maskedcopy::Apart(to, from, width)) {
        const uint64_t lastFrom = maskedcopy::Load8(from + width - 8), lastTo = maskedcopy::Load8(to + width - 8);
        maskedcopy::Blend8(to, from);
        const uint64_t last = maskedcopy::Blended8(lastFrom, lastTo);
        std::memcpy(to + width - 8, &last, 8);
        return;
    }
    size_t i = 0;
    for (; i + 16 <= width; i += 16)
        maskedcopy::Blend16(to + i, from + i);
    if (i + 8 <= width) {
        maskedcopy::Blend8(to + i, from + i);
        i += 8;
    }
    CopyRowTransparentBytewise(to + i, from + i, width - i);
}
#endif

inline void CopyRowTransparent(uint8_t* to, const uint8_t* from, size_t width)
{
    const auto t = reinterpret_cast<uintptr_t>(to), f = reinterpret_cast<uintptr_t>(from);
    if (t > f && t - f < width) {
        CopyRowTransparentBytewise(to, from, width);
        return;
    }
#if defined(__GNUC__)
    CopyRowTransparentVectors(to, from, width);
#else
    CopyRowTransparentWords(to, from, width);
#endif
}

// The mapped form: each non-zero pixel p is written as entry p of a
// 256-entry table, and index 0 is neither drawn nor looked up. One pixel
// at a time, as a table is read.
inline void CopyRowTransparentMapped(uint8_t* to, const uint8_t* from, size_t width, const uint8_t* table)
{
    for (size_t i = 0; i < width; ++i)
        if (from[i] != 0)
            to[i] = table[from[i]];
}

} // namespace pixelops
