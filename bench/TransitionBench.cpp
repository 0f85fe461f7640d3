// SPDX-License-Identifier: GPL-3.0-or-later
// The dissolve of the whole 640 x 480 screen without its waits (a pass
// time of 0) and without a display: exchanging the pages, preparing and
// shuffling the 307,200 positions, the ten passes with their blits and the
// final copy. Reported as a ratio to a plain copy of one frame's bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Engine/Display/CDirtyRectList.h"
#include "Engine/Display/COffScreen.h"
#include "Engine/Display/CTransitions.h"

namespace {

constexpr int kW = 640, kH = 480;

double MemcpyFrameSeconds()
{
    std::vector<uint8_t> a(kW * kH, 7), b(kW * kH);
    constexpr int kCopies = 2000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCopies; ++i) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kCopies;
}

void BM_DissolveWholeScreen(benchmark::State& state)
{
    InitDIBSystem("", true, 0);
    std::srand(1);
    COffScreen work, old;
    work.Create(kW, kH, nullptr);
    old.Create(kW, kH, nullptr);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            work.SetPixelXY(x, y, static_cast<uint8_t>(10 + (x + y) % 236));
            old.SetPixelXY(x, y, static_cast<uint8_t>(10 + (x * 3 + y) % 236));
        }
    std::vector<uint8_t> screenBytes(kW * kH);
    CTransitions::SScreen screen;
    screen.dc = {screenBytes.data(), kW, kH, kW};
    CTransitions transitions;
    CDirtyRectList dirty;
    using Clock = std::chrono::steady_clock;
    Clock::duration dissolving{};
    for (auto _ : state) {
        // The old picture saved and the whole screen marked, as before a
        // dissolve in the program; only the dissolve is timed.
        transitions.SaveWorkPage(old);
        dirty.Add({0, 0, kW, kH});
        const auto start = Clock::now();
        const bool shown = transitions.DoTransition(screen, work, &dirty, {kW, kH}, kScreenFade, {10, 0});
        benchmark::DoNotOptimize(shown);
        benchmark::ClobberMemory();
        dissolving += Clock::now() - start;
    }
    const double dissolve = std::chrono::duration<double>(dissolving).count() / static_cast<double>(state.iterations());
    state.counters["ratio_to_memcpy"] = dissolve / MemcpyFrameSeconds();
}
BENCHMARK(BM_DissolveWholeScreen)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
