// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The 32-bit point, size and rectangle the display engine works in (the
// platform's POINT, SIZE and RECT): right and bottom exclusive, screen
// pixels with the origin at the top left.
#include <algorithm>
#include <cstdint>

struct SPoint {
    int32_t x = 0;
    int32_t y = 0;
};

struct SSize {
    int32_t cx = 0;
    int32_t cy = 0;
};

struct SRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const SRect&) const = default;
    bool Contains(const SRect& r) const
    {
        return r.left >= left && r.top >= top && r.right <= right && r.bottom <= bottom;
    }
};

// The platform's rectangle arithmetic. An empty result is (0, 0, 0, 0).
inline SRect IntersectRects(const SRect& a, const SRect& b)
{
    SRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
    return r.IsEmpty() ? SRect{} : r;
}

// The smallest rectangle holding both; an empty one adds nothing.
inline SRect UnionRects(const SRect& a, const SRect& b)
{
    if (a.IsEmpty())
        return b.IsEmpty() ? SRect{} : b;
    if (b.IsEmpty())
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// a minus b: empty when b covers a; cut back when b covers a over its
// whole height (or width) and reaches past one side; else a unchanged.
inline SRect SubtractRects(const SRect& a, const SRect& b)
{
    if (a.IsEmpty())
        return {};
    const SRect i = IntersectRects(a, b);
    if (i.IsEmpty())
        return a;
    if (i == a)
        return {};
    SRect r = a;
    if (i.top == a.top && i.bottom == a.bottom) {
        if (i.left == a.left)
            r.left = i.right;
        else if (i.right == a.right)
            r.right = i.left;
    } else if (i.left == a.left && i.right == a.right) {
        if (i.top == a.top)
            r.top = i.bottom;
        else if (i.bottom == a.bottom)
            r.bottom = i.top;
    }
    return r;
}

inline SRect NormalizedRect(const SRect& r)
{
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
            std::max(r.top, r.bottom)};
}
