// SPDX-License-Identifier: GPL-3.0-or-later
#include "Foundation/Random.h"

#include <cstdlib>

#include "Platform/Clock.h"

namespace {

uint32_t gRandomBitState = 0;

RandomDraw& Draw()
{
    static RandomDraw draw;
    return draw;
}

// Seeds RandomBit before the program's main entry, from the tick clock
// (60 ticks a second), as every run should break ties differently.
struct InitRandom {
    InitRandom() { SeedRandomFromTicks(static_cast<uint32_t>(platform::NowMilliseconds() * 60 / 1000)); }
} gInitRandom;

} // namespace

int16_t RandomBit()
{
    // The state is never masked to 18 bits; higher bits shift out over time
    // and only the zero test sees them.
    if (gRandomBitState & 0x20000u) {
        gRandomBitState = ((gRandomBitState ^ 0x13u) << 1) | 1u;
        return 1;
    }
    gRandomBitState <<= 1;
    if (gRandomBitState == 0)
        gRandomBitState = 1;
    return 0;
}

void SeedRandomFromTicks(uint32_t tickCount)
{
    uint32_t s = tickCount & 0x7FFFFFFFu;
    // Rotating right by one within 31 bits 54 times is a rotation left by 8.
    uint32_t state = ((s << 8) | (s >> 23)) & 0x7FFFFFFFu;
    gRandomBitState = state ? state : 1u;
}

uint32_t GetRandomBitState() { return gRandomBitState; }
void SetRandomBitState(uint32_t state) { gRandomBitState = state; }

int16_t RandomRange(int16_t n)
{
    if (n == 0)
        return 0;
    int r = Draw() ? Draw()() : std::rand();
    return static_cast<int16_t>(r % n);
}

int16_t RandomInRange(int16_t low, int16_t high)
{
    return static_cast<int16_t>(low + RandomRange(static_cast<int16_t>(high - low + 1)));
}

void SeedRandom(unsigned seed) { std::srand(seed); }

RandomDraw SetRandomDraw(RandomDraw draw)
{
    RandomDraw old = std::move(Draw());
    Draw() = std::move(draw);
    return old;
}

int16_t ISqrt(int16_t value)
{
    // Worked in 32 bits: |-32768| does not fit 16, and a negative n would
    // never settle.
    int32_t n = value < 0 ? -static_cast<int32_t>(value) : value;
    if (n == 0)
        return 0;
    int32_t r = (n + 1) / 2, previous = 1;
    // The iteration settles within a dozen steps for every 16-bit value; the
    // bound only guards against a cycle.
    for (int i = 0; i < 64 && r != previous; ++i) {
        previous = r;
        r = (n / r + r + 1) / 2;
    }
    return static_cast<int16_t>(r);
}

int32_t IntAtan2(int32_t x, int32_t y)
{
    if (y == 0)
        return x >= 0 ? 0 : 3142;
    if (x == 0)
        return y > 0 ? 1571 : -1571;
    int64_t ax = x < 0 ? -static_cast<int64_t>(x) : x;
    int64_t ay = y < 0 ? -static_cast<int64_t>(y) : y;
    if (ay > 2 * ax)
        return y > 0 ? 1571 : -1570;
    if (ax > 3 * ay) {
        if (x > 0)
            return 0;
        return y > 0 ? 3141 : -3141;
    }
    if (x > 0)
        return y > 0 ? 785 : -785;
    return y > 0 ? 2356 : -2356;
}
