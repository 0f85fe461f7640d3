// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The engine's rectangle: left and top inside, right and bottom the first
// column and row outside. Arithmetic wraps as 16-bit arithmetic does;
// nothing is normalised unless an operation says so.
#include <cstdint>

#include "Engine/Core/CPoint16.h"
#include "Foundation/ValueMath.h"

struct CRect16 {
    // Laid out so that the two corners are CPoint16 values in place.
    int16_t left = 0;
    int16_t top = 0;
    int16_t right = 0;
    int16_t bottom = 0;

    constexpr CRect16() = default;
    constexpr CRect16(int16_t l, int16_t t, int16_t r, int16_t b) : left(l), top(t), right(r), bottom(b) {}
    constexpr CRect16(int l, int t, int r, int b)
        : left(static_cast<int16_t>(l)), top(static_cast<int16_t>(t)), right(static_cast<int16_t>(r)),
          bottom(static_cast<int16_t>(b))
    {
    }
    constexpr CRect16(CPoint16 topLeft, CPoint16 bottomRight)
        : left(topLeft.x), top(topLeft.y), right(bottomRight.x), bottom(bottomRight.y)
    {
    }

    constexpr void SetEmpty() { left = top = right = bottom = 0; }

    constexpr CRect16 operator+(const CRect16& s) const
    {
        return CRect16(left + s.left, top + s.top, right + s.right, bottom + s.bottom);
    }
    constexpr CRect16 operator-(const CRect16& s) const
    {
        return CRect16(left - s.left, top - s.top, right - s.right, bottom - s.bottom);
    }
    constexpr CRect16& operator+=(const CRect16& s) { return *this = *this + s; }
    constexpr CRect16& operator-=(const CRect16& s) { return *this = *this - s; }

    constexpr CRect16 operator+(CPoint16 p) const { return CRect16(left + p.x, top + p.y, right + p.x, bottom + p.y); }
    constexpr CRect16 operator-(CPoint16 p) const { return CRect16(left - p.x, top - p.y, right - p.x, bottom - p.y); }
    constexpr CRect16& operator+=(CPoint16 p) { return *this = *this + p; }
    constexpr CRect16& operator-=(CPoint16 p) { return *this = *this - p; }

    // Moves each edge inwards by p (a negative p grows the rectangle).
    constexpr void Inset(CPoint16 p)
    {
        left = static_cast<int16_t>(left + p.x);
        top = static_cast<int16_t>(top + p.y);
        right = static_cast<int16_t>(right - p.x);
        bottom = static_cast<int16_t>(bottom - p.y);
    }

    constexpr bool operator==(const CRect16& s) const
    {
        return left == s.left && top == s.top && right == s.right && bottom == s.bottom;
    }
    constexpr bool operator!=(const CRect16& s) const { return !(*this == s); }

    // Intersection. A reversed result becomes (0, 0, 0, 0); a zero-width or
    // zero-height one is kept as it is (test IsEmpty or Intersects).
    constexpr CRect16 operator&(const CRect16& s) const
    {
        CRect16 r(MaxShort(left, s.left), MaxShort(top, s.top), MinShort(right, s.right), MinShort(bottom, s.bottom));
        if (r.right < r.left || r.bottom < r.top)
            r.SetEmpty();
        return r;
    }
    // Union; empty operands count like any other.
    constexpr CRect16 operator|(const CRect16& s) const
    {
        return CRect16(MinShort(left, s.left), MinShort(top, s.top), MaxShort(right, s.right), MaxShort(bottom, s.bottom));
    }

    constexpr bool IsEmpty() const { return right <= left || bottom <= top; }
    constexpr bool IsNormal() const { return left <= right && top <= bottom; }
    constexpr void Normalize()
    {
        if (bottom < top) {
            int16_t t = top;
            top = bottom;
            bottom = t;
        }
        if (right < left) {
            int16_t t = left;
            left = right;
            right = t;
        }
    }

    constexpr int16_t Width() const { return static_cast<int16_t>(right - left); }
    constexpr int16_t Height() const { return static_cast<int16_t>(bottom - top); }
    // The width when the flag is true, the height when false.
    constexpr int16_t Extent(bool horizontal) const { return horizontal ? Width() : Height(); }
    constexpr CPoint16 Size() const { return CPoint16(Width(), Height()); }

    constexpr bool Contains(CPoint16 p) const { return left <= p.x && p.x < right && top <= p.y && p.y < bottom; }
    constexpr bool Contains(const CRect16& s) const
    {
        return s.left >= left && s.top >= top && s.right <= right && s.bottom <= bottom;
    }
    // Rectangles that only touch do not intersect.
    constexpr bool Intersects(const CRect16& s) const
    {
        return s.top < bottom && top < s.bottom && s.left < right && left < s.right;
    }

    // The bottom-right corner when the flag is true, the top-left when false.
    CPoint16& Corner(bool bottomRight);
    const CPoint16& Corner(bool bottomRight) const;

    constexpr CRect16 Copy() const { return *this; }

    // "CRect(l, t, r, b)" in a buffer that the next call overwrites.
    const char* Dump() const;
};

static_assert(sizeof(CRect16) == 8);

inline constexpr CRect16 kScreenRect{0, 0, 640, 480};
inline constexpr CRect16 kNullRect{-1, -1, -1, -1};
