// SPDX-License-Identifier: GPL-3.0-or-later
// The display engine's hot paths: a whole frame composed and presented
// (page copy, palette conversion, texture upload) against a plain copy of
// the same 307,200 bytes; rectangle copies; and dirty-list insertion of
// 100 to 300 small rectangles a tick. Runs on SDL's dummy video driver.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "Engine/Display/CDibG.h"
#include "Engine/Display/CDirtyRectList.h"
#include "Engine/Display/COffScreen.h"
#include "Platform/PaletteDevice.h"
#include "Platform/Window.h"

namespace {

constexpr int kW = 640, kH = 480;

void BM_MemcpyFrame(benchmark::State& state)
{
    std::vector<uint8_t> a(kW * kH, 7), b(kW * kH);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kW * kH);
}
BENCHMARK(BM_MemcpyFrame);

struct Screen {
    Screen()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        InitDIBSystem("", true, 0);
        window.Create("bench");
        background.Create(kW, kH, nullptr);
        work.Create(kW, kH, nullptr);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                background.SetPixelXY(x, y, static_cast<uint8_t>(10 + (x + y) % 236));
        std::vector<platform::PaletteEntry> colors(256);
        for (int i = 0; i < 256; ++i)
            colors[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 128, 0};
        window.SetPalette(0, 256, colors.data());
    }
    platform::Window window;
    COffScreen background, work;
};

// What a full-screen update costs: background to work page, work page to
// the window, and the window's present through the palette.
void BM_ComposeAndPresentFrame(benchmark::State& state)
{
    Screen s;
    const CDeviceContext dc = CDeviceContext::OfWindow(&s.window);
    const SRect all{0, 0, kW, kH};
    using Clock = std::chrono::steady_clock;
    Clock::duration composing{};
    for (auto _ : state) {
        const auto start = Clock::now();
        s.work.CopyRect(s.background, {0, 0}, {0, 0}, {kW, kH});
        s.work.BltRect(dc, all, all);
        s.window.Present();
        benchmark::ClobberMemory();
        composing += Clock::now() - start;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kW * kH);
    // The same bytes copied plainly, for the ratio.
    std::vector<uint8_t> a(kW * kH, 7), b(kW * kH);
    constexpr int kCopies = 2000;
    const auto start = Clock::now();
    for (int i = 0; i < kCopies; ++i) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::ClobberMemory();
    }
    const double copy = std::chrono::duration<double>(Clock::now() - start).count() / kCopies;
    const double frame = std::chrono::duration<double>(composing).count() / static_cast<double>(state.iterations());
    state.counters["ratio_to_memcpy"] = frame / copy;
}
BENCHMARK(BM_ComposeAndPresentFrame)->Unit(benchmark::kMicrosecond);

// The present alone: palette conversion and texture upload.
void BM_PresentFrame(benchmark::State& state)
{
    Screen s;
    for (auto _ : state)
        s.window.Present();
}
BENCHMARK(BM_PresentFrame)->Unit(benchmark::kMicrosecond);

void BM_CopyRectFullPage(benchmark::State& state)
{
    Screen s;
    for (auto _ : state) {
        s.work.CopyRect(s.background, {0, 0}, {0, 0}, {kW, kH});
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kW * kH);
}
BENCHMARK(BM_CopyRectFullPage)->Unit(benchmark::kMicrosecond);

// Small blocks (sprites, icons): 200 copies of 32 x 32 a round.
void BM_CopyRectSmallBlocks(benchmark::State& state)
{
    Screen s;
    std::mt19937 random(7);
    std::vector<SPoint> at(200);
    for (SPoint& p : at)
        p = {static_cast<int32_t>(random() % (kW - 32)), static_cast<int32_t>(random() % (kH - 32))};
    for (auto _ : state) {
        for (const SPoint& p : at)
            s.work.CopyRect(s.background, p, p, {32, 32});
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 200);
}
BENCHMARK(BM_CopyRectSmallBlocks)->Unit(benchmark::kMicrosecond);

// One tick's marking: N small rectangles (4 to 20 pixels a side, as
// sprites and icons mark) over the screen.
void BM_DirtyListInsert(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::mt19937 random(11);
    std::vector<SRect> rects(static_cast<size_t>(n));
    for (SRect& r : rects) {
        const int x = static_cast<int>(random() % kW), y = static_cast<int>(random() % kH);
        r = {x, y, x + 4 + static_cast<int>(random() % 17), y + 4 + static_cast<int>(random() % 17)};
    }
    CDirtyRectList list;
    size_t kept = 0;
    for (auto _ : state) {
        list.Clear();
        for (const SRect& r : rects)
            list.Add(r);
        kept = list.GetCount();
        benchmark::DoNotOptimize(kept);
    }
    state.counters["rects_kept"] = static_cast<double>(kept);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_DirtyListInsert)->Arg(100)->Arg(200)->Arg(300)->Unit(benchmark::kMicrosecond);

} // namespace
