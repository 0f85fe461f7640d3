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
inline void Blend8(uint8_t* to, const uint8_t* from)
{
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    uint64_t s, d;
    std::memcpy(&s, from, 8);
    std::memcpy(&d, to, 8);
    const uint64_t nonZero = (((s & kLow7) + kLow7) | s) & kHigh;
    const uint64_t take = (nonZero >> 7) * 0xFF;
    d = (s & take) | (d & ~take);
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

inline void Blend16(uint8_t* to, const uint8_t* from)
{
    Pixels16 s, d;
    std::memcpy(&s, from, 16);
    std::memcpy(&d, to, 16);
    const Pixels16 keep = reinterpret_cast<Pixels16>(s == 0);
    d = s | (d & keep); // where s is zero, d; elsewhere s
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
// Sixteen pixels at a time, two a step; the last few as one more block
// ending at the row's end, or a word, and the rest one at a time.
inline void CopyRowTransparentVectors(uint8_t* to, const uint8_t* from, size_t width)
{
    size_t i = 0;
    for (; i + 32 <= width; i += 32) {
        maskedcopy::Blend16(to + i, from + i);
        maskedcopy::Blend16(to + i + 16, from + i + 16);
    }
    if (i + 16 <= width) {
        maskedcopy::Blend16(to + i, from + i);
        i += 16;
    }
    if (i == width)
        return;
    const bool apart = maskedcopy::Apart(to, from, width);
    if (width >= 16 && apart) {
        maskedcopy::Blend16(to + width - 16, from + width - 16);
        return;
    }
    if (i + 8 <= width) {
        maskedcopy::Blend8(to + i, from + i);
        i += 8;
    }
    if (i < width && width >= 8 && apart) {
        maskedcopy::Blend8(to + width - 8, from + width - 8);
        return;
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
