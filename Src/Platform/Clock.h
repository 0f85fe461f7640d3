// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one millisecond clock behind every timing in the program. The engine
// and the simulator read it through TimeGetTime (32 bits, wrapping every
// 49.7 days, as their arithmetic expects); inside it runs on 64 bits from a
// monotonic source, so it never jumps when the wall clock is set. Tests put
// a SteppedClock in its place and move time by hand.
#include <cstdint>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary fixed start; never goes backwards.
    virtual uint64_t Milliseconds() = 0;
    // Waits about ms milliseconds. A stepped clock advances itself instead.
    virtual void Sleep(uint32_t ms) = 0;
};

// The clock everything reads: the installed one, or the system's.
uint64_t NowMilliseconds();
// The 32-bit view the engine's tick arithmetic uses; wraps around.
uint32_t TimeGetTime();
// Waits on the current clock (a stepped clock advances instead of blocking).
void SleepMilliseconds(uint32_t ms);

// Engine ticks (1/60 second) in a millisecond count: whole seconds and the
// rest apart, so that nothing overflows on the way.
constexpr uint32_t MillisecondsToTicks(uint32_t ms) { return (ms / 1000) * 60 + (ms % 1000) * 60 / 1000; }
// The engine's tick clock: the same conversion of the full 64-bit count,
// kept to 32 bits. Below 2^32 ms it equals MillisecondsToTicks of the
// 32-bit view; past it the count runs on instead of falling back to 0, so
// tick differences (taken modulo 2^32) stay right across that wrap.
constexpr uint32_t TicksOfMilliseconds(uint64_t ms)
{
    return static_cast<uint32_t>((ms / 1000) * 60 + (ms % 1000) * 60 / 1000);
}
uint32_t TicksNow();

// Replaces the clock; nullptr puts the system clock back. Returns the old one.
Clock* InstallClock(Clock* clock);
// True while a clock other than the system's is installed.
bool IsClockInstalled();

// A clock that moves only when told to; Sleep advances it by the time asked.
class SteppedClock : public Clock {
public:
    explicit SteppedClock(uint64_t start = 0) : mNow(start) {}
    uint64_t Milliseconds() override { return mNow; }
    void Sleep(uint32_t ms) override { mNow += ms; }
    void Advance(uint64_t ms) { mNow += ms; }
    void Set(uint64_t ms) { mNow = ms; }

private:
    uint64_t mNow;
};

// Installs a clock for the lifetime of the object (tests).
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock) : mPrevious(InstallClock(&clock)) {}
    ~ScopedClock() { InstallClock(mPrevious); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* mPrevious;
};

} // namespace platform
