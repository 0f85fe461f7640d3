// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The engine's point: signed 16-bit screen coordinates, x to the right and
// y downwards. A plain 4-byte value, passed as one 32-bit word with x in the
// low half. Arithmetic wraps as 16-bit arithmetic does.
#include <cstdint>

struct CPoint16 {
    int16_t x;
    int16_t y;

    // Left undefined, like the plain value it is.
    CPoint16() = default;
    constexpr CPoint16(int16_t px, int16_t py) : x(px), y(py) {}
    constexpr CPoint16(int px, int py) : x(static_cast<int16_t>(px)), y(static_cast<int16_t>(py)) {}

    // From a record of two shorts {x, y}, as the platform or a resource gives them.
    void SetFromShorts(const int16_t* xy)
    {
        x = xy[0];
        y = xy[1];
    }

    // The 32-bit word form: x in the low half, y in the high half.
    constexpr uint32_t AsWord() const
    {
        return static_cast<uint16_t>(x) | (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16);
    }
    static constexpr CPoint16 FromWord(uint32_t w)
    {
        return CPoint16(static_cast<int16_t>(w & 0xFFFF), static_cast<int16_t>(w >> 16));
    }

    constexpr CPoint16 operator+(CPoint16 q) const { return CPoint16(x + q.x, y + q.y); }
    constexpr CPoint16 operator-(CPoint16 q) const { return CPoint16(x - q.x, y - q.y); }
    constexpr CPoint16& operator+=(CPoint16 q)
    {
        *this = *this + q;
        return *this;
    }
    constexpr CPoint16& operator-=(CPoint16 q)
    {
        *this = *this - q;
        return *this;
    }

    constexpr bool operator==(CPoint16 q) const { return x == q.x && y == q.y; }
    constexpr bool operator!=(CPoint16 q) const { return !(*this == q); }
    // Partial orders: both coordinates must compare.
    constexpr bool operator<(CPoint16 q) const { return x < q.x && y < q.y; }
    constexpr bool operator>(CPoint16 q) const { return x > q.x && y > q.y; }
    constexpr bool operator<=(CPoint16 q) const { return x <= q.x && y <= q.y; }
    constexpr bool operator>=(CPoint16 q) const { return x >= q.x && y >= q.y; }

    // x when the flag is true, y when false.
    int16_t& Coord(bool horizontal) { return horizontal ? x : y; }
    int16_t Coord(bool horizontal) const { return horizontal ? x : y; }

    // "CPoint(x, y)" in a buffer that the next call overwrites.
    const char* Dump() const;
};

static_assert(sizeof(CPoint16) == 4);

inline constexpr CPoint16 kOffScreenPoint{-10000, -10000};
inline constexpr CPoint16 kNullPoint{-1, -1};
