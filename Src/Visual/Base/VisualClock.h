// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two clocks of the visual layer: wall-clock seconds for simulated time
// and failure delays, and engine ticks of 1/60 second for the idle schedule.
#include <cstdint>

#include "Platform/Clock.h"

// The program's millisecond clock in seconds.
double GetSecondsNow();

// Engine ticks, as the idle list reads them. The program object installs
// the engine's tick count; without it (and in tests) the ticks are derived
// from the platform clock the same way the engine derives them.
int32_t IdleTickCount();

using TickSource = int32_t (*)();
// nullptr puts the platform-clock ticks back. Returns the previous source.
TickSource SetTickSource(TickSource source);

// Ticks of 1/60 second from a millisecond count.
constexpr int32_t TicksFromMilliseconds(uint32_t ms) { return static_cast<int32_t>(platform::MillisecondsToTicks(ms)); }
