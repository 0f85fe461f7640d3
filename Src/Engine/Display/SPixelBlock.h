// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A plain view of an 8-bit pixel block: one byte per pixel, rows top first,
// each row `rowBytes` long (at least the width; sprites pad rows to 4
// bytes). The pixel routines of the program work on these views, so that
// all of their clipping lives in one place and is tested apart from the
// sprite table; the sprite-id calls only make the view and hand it on.
#include <cstddef>
#include <cstdint>

#include "Engine/Core/CRect16.h"

struct SPixelBlock {
    uint8_t* bits = nullptr;
    int32_t rowBytes = 0;
    int32_t width = 0;
    int32_t height = 0;

    // Pixels that can be touched: a block with none is skipped by every routine.
    bool IsValid() const { return bits && width > 0 && height > 0 && rowBytes >= width; }
    // Bytes of the whole buffer, the padding past the width included.
    size_t ByteSize() const { return IsValid() ? static_cast<size_t>(rowBytes) * static_cast<size_t>(height) : 0; }
    uint8_t* Row(int32_t y) const { return bits + static_cast<ptrdiff_t>(y) * rowBytes; }
    uint8_t& At(int32_t x, int32_t y) const { return Row(y)[x]; }
    bool Contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// A rectangle of 32-bit edges, right and bottom exclusive: rectangles of
// 16-bit callers are widened into it, so that moving or clipping them never
// wraps.
struct SPixelRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    SPixelRect() = default;
    SPixelRect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}
    explicit SPixelRect(const CRect16& r) : left(r.left), top(r.top), right(r.right), bottom(r.bottom) {}

    bool IsEmpty() const { return right <= left || bottom <= top; }
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool operator==(const SPixelRect&) const = default;
    // The part of this rectangle inside `r`; empty ones keep their empty form.
    SPixelRect Clipped(const SPixelRect& r) const
    {
        SPixelRect c(left > r.left ? left : r.left, top > r.top ? top : r.top, right < r.right ? right : r.right,
                     bottom < r.bottom ? bottom : r.bottom);
        if (c.right < c.left)
            c.right = c.left;
        if (c.bottom < c.top)
            c.bottom = c.top;
        return c;
    }
    bool Inside(const SPixelRect& r) const
    {
        return left >= r.left && top >= r.top && right <= r.right && bottom <= r.bottom;
    }
};

inline SPixelRect BlockBounds(const SPixelBlock& block) { return SPixelRect(0, 0, block.width, block.height); }
