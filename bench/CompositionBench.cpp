// SPDX-License-Identifier: GPL-3.0-or-later
// The screen update through the display engine: a full-screen recompose
// (background copy, the layers, the blit) and present, and a tick with 50
// to 200 moving transparent sprites dirty, each against a plain copy of
// one frame's 307,200 bytes (counter ratio_to_memcpy); and an idle tick
// (nothing dirty), as the share of one core it costs at 60 ticks a second
// (counter core_percent). Runs on SDL's dummy video driver; the argument of
// the full recompose is the window's scale, 1 or 2 (the lab's window on a
// desktop of 1280 x 960 or more), and the others run at 2.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Engine/Core/CResourceHost.h"
#include "Engine/Display/CDibG.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/CSprite.h"
#include "Platform/EventLoop.h"
#include "Platform/Window.h"

namespace {

constexpr int kW = 640, kH = 480;
using Clock = std::chrono::steady_clock;

double MemcpyFrameSeconds()
{
    std::vector<uint8_t> a(kW * kH, 7), b(kW * kH);
    constexpr int kCopies = 2000;
    const auto start = Clock::now();
    for (int i = 0; i < kCopies; ++i) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(Clock::now() - start).count() / kCopies;
}

// Transparent sprites drawn by the animation layer's place, each only
// where it meets the dirty list, as the layers do.
class SpriteLayer : public CDisplayLayer {
public:
    void Draw(COffScreen& work, const CDirtyRectList& dirty) override
    {
        for (size_t i = 0; i < positions.size(); ++i) {
            const SRect b{positions[i].x, positions[i].y, positions[i].x + 32, positions[i].y + 32};
            for (const SRect& d : dirty) {
                const SRect c = IntersectRects(b, d);
                if (!c.IsEmpty())
                    work.BltSpriteClipped(*sprite, positions[i], c, false);
            }
        }
    }
    CSprite* sprite = nullptr;
    std::vector<SPoint> positions;
};

struct Engine {
    explicit Engine(int scale = 2)
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        InitDIBSystem("", true, 0);
        window.Create("bench");
        if (SDL_Window* sdl = SDL_GetWindowFromID(window.SdlWindowId())) {
            SDL_SetWindowSize(sdl, scale * kW, scale * kH);
            platform::PumpEvents();
        }
        display.CreateScreen(kW, kH);
        COffScreen& bg = display.GetBackgroundPage();
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                bg.SetPixelXY(x, y, static_cast<uint8_t>(10 + (x + y) % 236));
        sprite.Create(32, 32);
        sprite.SetTransparent(true);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                sprite.Bits()[y * sprite.GetSpriteRowBytes() + x] =
                    (x - 16) * (x - 16) + (y - 16) * (y - 16) < 196 ? static_cast<uint8_t>(20 + x) : 0;
        layer.sprite = &sprite;
        display.SetLayer(ELayer::kAnimations, &layer);
    }
    ~Engine()
    {
        display.SetLayer(ELayer::kAnimations, nullptr);
        display.DestroyScreen();
    }
    CResourceHost host;
    platform::Window window;
    CDisplayEngine display;
    CSprite sprite{1500};
    SpriteLayer layer;
};

void BM_FullRecomposeAndPresent(benchmark::State& state)
{
    Engine e(static_cast<int>(state.range(0)));
    Clock::duration spent{};
    for (auto _ : state) {
        const auto start = Clock::now();
        e.display.InvalRect(static_cast<const SRect*>(nullptr));
        e.display.UpdateDirty();
        benchmark::ClobberMemory();
        spent += Clock::now() - start;
    }
    state.counters["ratio_to_memcpy"] =
        std::chrono::duration<double>(spent).count() / static_cast<double>(state.iterations()) / MemcpyFrameSeconds();
}
BENCHMARK(BM_FullRecomposeAndPresent)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_TickWithMovingSprites(benchmark::State& state)
{
    Engine e;
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i)
        e.layer.positions.push_back({(i * 97) % (kW - 40), (i * 61) % (kH - 40)});
    Clock::duration spent{};
    int step = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        // Each sprite moves a pixel: its old and new places are dirty.
        for (SPoint& p : e.layer.positions) {
            const SRect before{p.x, p.y, p.x + 32, p.y + 32};
            e.display.InvalRect(&before);
            p.x += (step & 1) ? -1 : 1;
            const SRect after{p.x, p.y, p.x + 32, p.y + 32};
            e.display.InvalRect(&after);
        }
        e.display.UpdateDirty();
        benchmark::ClobberMemory();
        spent += Clock::now() - start;
        ++step;
    }
    state.counters["ratio_to_memcpy"] =
        std::chrono::duration<double>(spent).count() / static_cast<double>(state.iterations()) / MemcpyFrameSeconds();
}
BENCHMARK(BM_TickWithMovingSprites)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

// An idle module's tick: nothing dirty, so nothing composed or shown.
void BM_IdleTick(benchmark::State& state)
{
    Engine e;
    Clock::duration spent{};
    for (auto _ : state) {
        const auto start = Clock::now();
        e.display.AnimateAndUpdate();
        benchmark::ClobberMemory();
        spent += Clock::now() - start;
    }
    const double perTick = std::chrono::duration<double>(spent).count() / static_cast<double>(state.iterations());
    state.counters["core_percent"] = perTick * 60 * 100;
}
BENCHMARK(BM_IdleTick);

} // namespace
