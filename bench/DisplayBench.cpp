// SPDX-License-Identifier: GPL-3.0-or-later
// The display engine's hot paths: a whole frame composed and presented
// (page copy, palette conversion, texture upload) against a plain copy of
// the same 307,200 bytes; rectangle copies; dirty-list insertion of 100 to
// 300 small rectangles a tick; and the palette conversion of the board's
// rectangle into a window surface at x1 to x3, the conversion as it was
// (one output row converted, the others copied from it) beside the one the
// presenters use, and the surface presenter on a board where a few balls
// moved or nothing did. Runs on SDL's dummy video driver.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Display/CDibG.h"
#include "Engine/Display/CDirtyRectList.h"
#include "Engine/Display/COffScreen.h"
#include "Platform/PaletteDevice.h"
#include "Platform/PresenterConvert.h"
#include "Platform/PresenterSurface.h"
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

// The conversion as it was before each output row a screen row covers was
// written in one pass: the first row converted (at x2 two output pixels a
// store), the others copied from it.
namespace before {
using platform::ScreenRect;
namespace convert {

// n screen pixels from `from` through the colours, one output pixel each.
template <class Pixel>
inline void RowAtOne(const uint8_t* from, Pixel* to, int n, const uint32_t* colours)
{
    int i = 0;
    if constexpr (sizeof(Pixel) == 4) {
        // Eight indexes a load, two colours a store; each pair is stored
        // as it is made (gathered in an array first, the pairs went through
        // the stack, and a whole present took about an eighth longer).
        for (; i + 8 <= n; i += 8) {
            uint64_t b = 0;
            std::memcpy(&b, from + i, 8);
            for (int k = 0; k < 4; ++k, b >>= 16) {
                const uint64_t pair = colours[b & 0xFF] | uint64_t{colours[(b >> 8) & 0xFF]} << 32;
                std::memcpy(to + i + 2 * k, &pair, sizeof pair);
            }
        }
    }
    for (; i < n; ++i)
        to[i] = static_cast<Pixel>(colours[from[i]]);
}

// n screen pixels from `from` through the colours, two output pixels each:
// both in one store.
template <class Pixel>
inline void RowAtTwo(const uint8_t* from, Pixel* out, int n, const uint32_t* colours)
{
    uint8_t* to = reinterpret_cast<uint8_t*>(out);
    int i = 0;
    if constexpr (sizeof(Pixel) == 4) {
        for (; i + 8 <= n; i += 8, to += 16 * sizeof(Pixel)) {
            uint64_t b = 0;
            std::memcpy(&b, from + i, 8);
            uint64_t packed[8];
            for (int k = 0; k < 8; ++k) {
                const uint64_t c = colours[(b >> (8 * k)) & 0xFF];
                packed[k] = c | c << 32;
            }
            std::memcpy(to, packed, sizeof packed);
        }
    }
    for (; i < n; ++i, to += 2 * sizeof(Pixel)) {
        const Pixel c = static_cast<Pixel>(colours[from[i]]);
        const Pixel pair[2] = {c, c};
        std::memcpy(to, pair, sizeof pair);
    }
}

// Output pixels x0..x1-1 of one output row from the screen row `src`, whose
// pixel 0 begins at output x `left`, each screen pixel `scale` wide.
template <class Pixel>
inline void Row(const uint8_t* src, Pixel* dst, int x0, int x1, int left, int scale, const uint32_t* colours)
{
    if (scale == 1) {
        RowAtOne(src + (x0 - left), dst + x0, x1 - x0, colours);
    } else if (scale == 2 && ((x0 - left) & 1) == 0 && ((x1 - left) & 1) == 0) {
        RowAtTwo(src + ((x0 - left) >> 1), dst + x0, (x1 - x0) >> 1, colours);
    } else {
        for (int ox = x0; ox < x1; ++ox)
            dst[ox] = static_cast<Pixel>(colours[src[(ox - left) / scale]]);
    }
}

// Output row oy's pixels x0..x1-1 copied into the `rows` - 1 rows below it.
template <class Pixel>
inline void RepeatRow(uint8_t* out, int outPitch, int oy, int rows, int x0, int x1)
{
    const ptrdiff_t at = static_cast<ptrdiff_t>(x0) * static_cast<ptrdiff_t>(sizeof(Pixel));
    const size_t bytes = static_cast<size_t>(x1 - x0) * sizeof(Pixel);
    const uint8_t* first = out + static_cast<ptrdiff_t>(oy) * outPitch + at;
    for (int k = 1; k < rows; ++k)
        std::memcpy(out + static_cast<ptrdiff_t>(oy + k) * outPitch + at, first, bytes);
}

} // namespace convert

// One screen rectangle (inside the screen) through the colours into an
// output of pixels of type Pixel, each screen pixel a scale x scale block
// whose top-left corner is at (left + x * scale, top + y * scale); only what
// falls inside `into` (output pixels) is written.
template <class Pixel>
void Convert(const uint8_t* screen, int screenPitch, const ScreenRect& r, const uint32_t* colours, uint8_t* out,
             int outPitch, int scale, int left, int top, const SDL_Rect& into)
{
    const int x0 = std::max(into.x, left + r.x * scale);
    const int x1 = std::min(into.x + into.w, left + (r.x + r.w) * scale);
    const int y0 = std::max(into.y, top + r.y * scale);
    const int y1 = std::min(into.y + into.h, top + (r.y + r.h) * scale);
    if (x0 >= x1 || y0 >= y1)
        return;
    for (int oy = y0; oy < y1;) {
        const int sy = (oy - top) / scale;
        // The output rows this screen row covers: the first is converted,
        // the others copy it.
        const int rows = std::min(y1, top + (sy + 1) * scale) - oy;
        const uint8_t* src = screen + static_cast<ptrdiff_t>(sy) * screenPitch;
        Pixel* dst = reinterpret_cast<Pixel*>(out + static_cast<ptrdiff_t>(oy) * outPitch);
        convert::Row(src, dst, x0, x1, left, scale, colours);
        convert::RepeatRow<Pixel>(out, outPitch, oy, rows, x0, x1);
        oy += rows;
    }
}


} // namespace before

// The board's rectangle, as the engine marks it every frame while the
// electron balls run (425 x 305 screen pixels), through the palette into
// a surface for the whole screen at that scale.
struct BoardConversion {
    explicit BoardConversion(int scale)
        : scale(scale), pitch(kW * scale * 4), screen(static_cast<size_t>(kW) * kH),
          out(static_cast<size_t>(pitch) * kH * scale)
    {
        std::mt19937 random(3);
        for (uint8_t& b : screen)
            b = static_cast<uint8_t>(random() % 40 + (random() % 8 == 0 ? 200 : 0));
        for (uint32_t& c : colours)
            c = static_cast<uint32_t>(random()) | 0xFF000000u;
    }
    int scale;
    int pitch;
    std::vector<uint8_t> screen;
    std::vector<uint8_t> out;
    uint32_t colours[256];
    const platform::ScreenRect board{180, 17, 425, 305};
};

template <bool kBefore>
void BM_ConvertBoard(benchmark::State& state)
{
    BoardConversion c(static_cast<int>(state.range(0)));
    const SDL_Rect into{0, 0, kW * c.scale, kH * c.scale};
    for (auto _ : state) {
        if constexpr (kBefore)
            before::Convert<uint32_t>(c.screen.data(), kW, c.board, c.colours, c.out.data(), c.pitch, c.scale, 0, 0,
                                      into);
        else
            platform::Convert<uint32_t>(c.screen.data(), kW, c.board, c.colours, c.out.data(), c.pitch, c.scale, 0,
                                        0, into);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * c.board.w * c.board.h);
}
BENCHMARK_TEMPLATE(BM_ConvertBoard, true)->Name("BM_ConvertBoard/before")->DenseRange(1, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_ConvertBoard, false)->Name("BM_ConvertBoard/now")->DenseRange(1, 3)->Unit(benchmark::kMicrosecond);

// The surface presenter at x2 given the board's rectangle each round, as
// the engine gives it: the same as last time (range 0), or with that many
// balls of 6 x 6 pixels moved by two pixels (range > 0).
void BM_PresentBoard(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 2 * kW, 2 * kH, SDL_WINDOW_HIDDEN);
    std::string why;
    auto presenter = window ? platform::SurfacePresenter::Open(window, kW, kH, why) : nullptr;
    if (!presenter) {
        state.SkipWithError(why.c_str());
        return;
    }
    BoardConversion c(2);
    const int balls = static_cast<int>(state.range(0));
    std::mt19937 random(4);
    std::vector<std::pair<int, int>> at(static_cast<size_t>(balls));
    for (auto& [x, y] : at)
        y = c.board.y + static_cast<int>(random() % 290), x = c.board.x + static_cast<int>(random() % 410);
    const auto paint = [&](uint8_t colour) {
        for (const auto& [x, y] : at)
            for (int k = 0; k < 36; ++k)
                c.screen[static_cast<size_t>(y + k / 6) * kW + x + k % 6] = colour;
    };
    bool whole = true;
    uint64_t pixels = 0;
    presenter->Present(platform::ScreenImage{c.screen.data(), 0, 0}, &c.board, 1, whole, pixels);
    for (auto _ : state) {
        if (balls > 0) {
            paint(5);
            for (auto& [x, y] : at)
                x += x < c.board.x + 410 ? 2 : -400;
            paint(250);
        }
        whole = false;
        presenter->Present(platform::ScreenImage{c.screen.data(), 0, 0}, &c.board, 1, whole, pixels);
    }
    presenter.reset();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_PresentBoard)->Arg(0)->Arg(40)->Arg(150)->Unit(benchmark::kMicrosecond);

} // namespace
