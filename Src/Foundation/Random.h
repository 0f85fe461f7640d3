// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's two sources of randomness and two small integer functions.
//
// RandomBit is a one-bit shift-register generator that breaks ties between
// equal keys in the sorted lists. RandomRange and RandomInRange draw small
// uniform integers (shuffled orders) from the C library's generator. Both
// sources can be set by tests so that runs repeat exactly.
#include <cstdint>
#include <functional>

// 0 or 1, from the 18-bit register of x^18 + x^5 + x^2 + x + 1.
int16_t RandomBit();
// Seeds RandomBit from a tick count (done once at start-up from the clock).
void SeedRandomFromTicks(uint32_t tickCount);
uint32_t GetRandomBitState();
void SetRandomBitState(uint32_t state);

// 0 when n is 0, else the next draw modulo n.
int16_t RandomRange(int16_t n);
// A value from low to high inclusive.
int16_t RandomInRange(int16_t low, int16_t high);
// Seeds the C library generator (the engine does it once when it starts).
void SeedRandom(unsigned seed);
// Replaces the draw behind RandomRange (tests); an empty function puts the
// C library's rand() back. Returns the previous draw.
using RandomDraw = std::function<int()>;
RandomDraw SetRandomDraw(RandomDraw draw);

// The square root of |n| by Newton's iteration, rounded as that iteration
// rounds: the nearest integer, except that k(k + 1) from 6 on gives k + 1.
int16_t ISqrt(int16_t n);
// The direction of (x, y) in milliradians, quantised to eight sectors.
int32_t IntAtan2(int32_t x, int32_t y);
