// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small value functions shared by the lab, the parts and the simulator.
#include <cstdint>

constexpr int16_t MaxShort(int16_t a, int16_t b) { return a > b ? a : b; }
constexpr int16_t MinShort(int16_t a, int16_t b) { return a < b ? a : b; }
// The value limited to the bounds: the lower bound and the value first, in
// either order, the upper bound last. A lower bound above the upper one gives
// the upper bound.
constexpr int16_t ClampShort(int16_t a, int16_t b, int16_t c) { return MinShort(MaxShort(a, b), c); }

constexpr int32_t MaxLong(int32_t a, int32_t b) { return a > b ? a : b; }
constexpr int32_t MinLong(int32_t a, int32_t b) { return a < b ? a : b; }
constexpr int32_t ClampLong(int32_t a, int32_t b, int32_t c) { return MinLong(MaxLong(a, b), c); }

// The absolute value; the most negative int32 has none and comes back
// unchanged (computed without the overflow that negating it would be).
constexpr int32_t AbsInt(int32_t x)
{
    return x >= 0 ? x : static_cast<int32_t>(0u - static_cast<uint32_t>(x));
}

constexpr double AbsDouble(double x) { return x >= 0 ? x : -x; }

// The shared empty body of do-nothing hooks that take one argument.
template <typename T>
constexpr void DoNothingWithArgument(T&&)
{
}
