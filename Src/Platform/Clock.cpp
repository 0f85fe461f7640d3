// SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform/Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace platform {
namespace {

// Supplies the time and the waiting for the whole program through one swappable pointer. While it
// is null, Current falls back to a steady system clock counted from its first use; readings and
// sleeps both go through Current, so an installed clock governs both.
class SystemClock : public Clock {
public:
    SystemClock() : mStart(std::chrono::steady_clock::now()) {}
    uint64_t Milliseconds() override
    {
        auto elapsed = std::chrono::steady_clock::now() - mStart;
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    }
    void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

private:
    std::chrono::steady_clock::time_point mStart;
};

SystemClock& TheSystemClock()
{
    static SystemClock clock;
    return clock;
}

// Read from the audio thread too (sample timing), hence atomic.
std::atomic<Clock*> gClock{nullptr};

Clock& Current()
{
    // Acquire pairs with the exchange in InstallClock, so a thread that sees a new clock also sees
    // it fully built.
    Clock* c = gClock.load(std::memory_order_acquire);
    return c ? *c : TheSystemClock();
}

} // namespace

uint64_t NowMilliseconds() { return Current().Milliseconds(); }

uint32_t TimeGetTime() { return static_cast<uint32_t>(NowMilliseconds()); }

// 1500 ms gives 60 + 30 = 90 ticks.
uint32_t TicksNow() { return TicksOfMilliseconds(NowMilliseconds()); }

void SleepMilliseconds(uint32_t ms) { Current().Sleep(ms); }

Clock* InstallClock(Clock* clock)
{
    TheSystemClock(); // start the system clock's epoch no later than the first swap
    // Only the pointer is kept: the clock must outlive its installation.
    return gClock.exchange(clock, std::memory_order_acq_rel);
}

bool IsClockInstalled() { return gClock.load(std::memory_order_acquire) != nullptr; }

} // namespace platform
