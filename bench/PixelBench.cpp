// SPDX-License-Identifier: GPL-3.0-or-later
// The application's pixel routines at the sizes the lab uses them: a full
// board of wires stroked as shaded tubes (300 segments), a dissolve of the
// whole screen, a transparent copy of a 640 x 480 sprite and a sprite
// mapped onto a quad, and the transparent copy of rows (the loop every
// sprite goes through) against the one-pixel-at-a-time loop. Each reports
// its time as a ratio to a plain memcpy of one 640 x 480 frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Engine/Display/BitmapRoutines.h"
#include "Engine/Display/MaskedCopy.h"
#include "Engine/Display/TexturedQuad.h"
#include "Engine/Display/ThickLine.h"

namespace {

constexpr int kW = 640, kH = 480;
using Clock = std::chrono::steady_clock;

// Seconds for one memcpy of a frame, measured once.
double FrameCopySeconds()
{
    static const double seconds = [] {
        std::vector<uint8_t> a(kW * kH, 7), b(kW * kH);
        constexpr int kCopies = 400;
        const auto start = Clock::now();
        for (int i = 0; i < kCopies; ++i) {
            std::memcpy(b.data(), a.data(), a.size());
            benchmark::DoNotOptimize(b.data());
            benchmark::ClobberMemory();
        }
        return std::chrono::duration<double>(Clock::now() - start).count() / kCopies;
    }();
    return seconds;
}

struct Frame {
    Frame() : pixels(kW * kH, 0) {}
    SPixelBlock Block() { return SPixelBlock{pixels.data(), kW, kW, kH}; }
    std::vector<uint8_t> pixels;
};

template <class Body>
void Measure(benchmark::State& state, Body&& body)
{
    Clock::duration spent{};
    for (auto _ : state) {
        const auto start = Clock::now();
        body();
        spent += Clock::now() - start;
        benchmark::ClobberMemory();
    }
    const double each = std::chrono::duration<double>(spent).count() / static_cast<double>(state.iterations());
    state.counters["ratio_to_memcpy"] = each / FrameCopySeconds();
}

int16_t WireWidth(int16_t, float) { return 6; }

// The lab's tube: shades grow with the square of the distance from the centre line.
void WireShade(int16_t major, int16_t minor, int16_t xA, int16_t yA, int16_t dy, int16_t minusDx, int32_t constant,
               int32_t lengthSquared, int16_t count, int16_t* shades, int16_t swapped)
{
    int32_t x = swapped ? minor : major;
    int32_t y = swapped ? major : minor;
    for (int16_t i = 0; i < count; ++i) {
        int64_t d;
        if (lengthSquared > 0) {
            const int64_t e = int64_t{dy} * x + int64_t{minusDx} * y + constant;
            d = 6 * e * e / (8 * int64_t{lengthSquared});
        } else {
            d = 6 * (int64_t(x - xA) * (x - xA) + int64_t(y - yA) * (y - yA)) / 8;
        }
        shades[i] = static_cast<int16_t>(d > 5 ? 5 : d);
        swapped ? ++x : ++y;
    }
}

// 300 wires between the holes of a board grid, of every direction.
std::vector<std::pair<CPoint16, CPoint16>> BoardOfWires()
{
    std::mt19937 random(19);
    std::uniform_int_distribution<int> column(1, 38), row(1, 28), reach(-8, 8);
    std::vector<std::pair<CPoint16, CPoint16>> wires;
    while (wires.size() < 300) {
        const int c = column(random), r = row(random);
        const int c2 = std::clamp(c + reach(random), 1, 38), r2 = std::clamp(r + reach(random), 1, 28);
        if (c2 == c && r2 == r)
            continue;
        wires.emplace_back(CPoint16(c * 16, r * 16), CPoint16(c2 * 16, r2 * 16));
    }
    return wires;
}

void BM_StrokeBoardOfWires(benchmark::State& state)
{
    Frame frame;
    const auto wires = BoardOfWires();
    const CRect16 clip(-9, -9, kW + 9, kH + 9);
    Measure(state, [&] {
        for (const auto& [a, b] : wires)
            pixelops::StrokeShaded(frame.Block(), WireShade, WireWidth, CPoint16(0, 0), a, b, 3, clip);
    });
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(wires.size()));
}
BENCHMARK(BM_StrokeBoardOfWires)->Unit(benchmark::kMicrosecond);

void BM_BrushBoardOfWires(benchmark::State& state)
{
    Frame frame;
    const auto wires = BoardOfWires();
    const CRect16 clip(0, 0, kW, kH);
    Measure(state, [&] {
        for (const auto& [a, b] : wires)
            pixelops::StrokeBrush(frame.Block(), FillBrushSquare, a, b, CPoint16(0, 0), 25, 3, 1, clip);
    });
}
BENCHMARK(BM_BrushBoardOfWires)->Unit(benchmark::kMicrosecond);

// Every pass of a five-pass dissolve of the whole screen, without the waits.
void BM_DissolveWholeScreen(benchmark::State& state)
{
    Frame from, to;
    std::fill(from.pixels.begin(), from.pixels.end(), uint8_t{77});
    const uint32_t passes = 5;
    Measure(state, [&] {
        for (uint32_t k = 0; k < passes; ++k)
            pixelops::DissolvePass(to.pixels.data(), from.pixels.data(), to.pixels.size(), (k * 3) % passes, passes);
    });
}
BENCHMARK(BM_DissolveWholeScreen)->Unit(benchmark::kMicrosecond);

void BM_TransparentCopyFrame(benchmark::State& state)
{
    Frame from, to;
    // A picture of shapes on a transparent ground, as sprites are.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int dx = x % 80 - 40, dy = y % 60 - 30;
            from.pixels[static_cast<size_t>(y * kW + x)] =
                static_cast<uint8_t>(dx * dx + dy * dy < 900 ? 10 + (x + y) % 200 : 0);
        }
    Measure(state, [&] {
        pixelops::CopyRect(from.Block(), SPixelRect(0, 0, kW, kH), to.Block(), 0, 0, kCopyTransparent, nullptr);
    });
}
BENCHMARK(BM_TransparentCopyFrame)->Unit(benchmark::kMicrosecond);

// The transparent copy of rows, a frame's worth of pixels each time: the
// one-pixel-at-a-time loop (the reference) against the masked copy that
// pages, bitmaps and sprites draw with. The pictures run from no
// transparent pixel to all; the rows are a frame's whole rows, or the
// pieces that dirty rectangles of every size cut from them.
enum class Picture { kShapes, kNoise25, kNoise50, kNoise75, kEmpty, kSolid };
enum class Cut { kWholeRows, kDirtyPieces };
constexpr const char* kPictureNames[] = {"shapes", "noise 25% clear", "noise 50% clear", "noise 75% clear",
                                         "all clear", "no clear"};

std::vector<uint8_t> PictureOf(Picture picture)
{
    std::vector<uint8_t> p(kW * kH);
    std::mt19937 random(23);
    std::uniform_int_distribution<int> colour(1, 255), percent(0, 99);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int dx = x % 80 - 40, dy = y % 60 - 30;
            uint8_t v = static_cast<uint8_t>(colour(random));
            switch (picture) {
            case Picture::kShapes: v = dx * dx + dy * dy < 900 ? v : 0; break;
            case Picture::kNoise25: v = percent(random) < 25 ? 0 : v; break;
            case Picture::kNoise50: v = percent(random) < 50 ? 0 : v; break;
            case Picture::kNoise75: v = percent(random) < 75 ? 0 : v; break;
            case Picture::kEmpty: v = 0; break;
            case Picture::kSolid: break;
            }
            p[static_cast<size_t>(y * kW + x)] = v;
        }
    return p;
}

struct RowPiece {
    size_t offset; // the same place in source and destination
    size_t width;
};

// Rows of a frame, or the rows of random rectangles (1 to 160 pixels wide,
// anywhere) until they hold a frame's worth of pixels.
std::vector<RowPiece> RowPieces(Cut cut)
{
    std::vector<RowPiece> pieces;
    if (cut == Cut::kWholeRows) {
        for (size_t y = 0; y < kH; ++y)
            pieces.push_back({y * kW, kW});
        return pieces;
    }
    std::mt19937 random(29);
    std::uniform_int_distribution<int> width(1, 160), height(1, 60);
    size_t total = 0;
    while (total < size_t{kW} * kH) {
        const int w = width(random), h = height(random);
        const int x = std::uniform_int_distribution<int>(0, kW - w)(random);
        const int y = std::uniform_int_distribution<int>(0, kH - h)(random);
        for (int r = y; r < y + h; ++r)
            pieces.push_back({static_cast<size_t>(r * kW + x), static_cast<size_t>(w)});
        total += static_cast<size_t>(w * h);
    }
    return pieces;
}

// Out of line, both, so that each is compiled once as it stands and costs
// the same call per row.
[[gnu::noinline]] void ByteLoop(uint8_t* to, const uint8_t* from, size_t width)
{
    pixelops::CopyRowTransparentBytewise(to, from, width);
}
[[gnu::noinline]] void MaskedCopy(uint8_t* to, const uint8_t* from, size_t width)
{
    pixelops::CopyRowTransparent(to, from, width);
}

template <void (*Copy)(uint8_t*, const uint8_t*, size_t)>
void BM_TransparentRows(benchmark::State& state)
{
    const auto picture = static_cast<Picture>(state.range(0));
    const auto cut = static_cast<Cut>(state.range(1));
    const std::vector<uint8_t> from = PictureOf(picture);
    std::vector<uint8_t> to(from.size(), 5);
    const std::vector<RowPiece> pieces = RowPieces(cut);
    Measure(state, [&] {
        for (const RowPiece& p : pieces)
            Copy(to.data() + p.offset, from.data() + p.offset, p.width);
        benchmark::DoNotOptimize(to.data());
    });
    state.SetLabel(std::string(kPictureNames[state.range(0)]) +
                   (cut == Cut::kWholeRows ? ", whole rows" : ", dirty pieces"));
}
BENCHMARK_TEMPLATE(BM_TransparentRows, ByteLoop)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}})
    ->ArgNames({"picture", "cut"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_TransparentRows, MaskedCopy)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}})
    ->ArgNames({"picture", "cut"})
    ->Unit(benchmark::kMicrosecond);

void BM_OpaqueCopyFrame(benchmark::State& state)
{
    Frame from, to;
    Measure(state, [&] {
        pixelops::CopyRect(from.Block(), SPixelRect(0, 0, kW, kH), to.Block(), 0, 0, kCopyOpaque, nullptr);
    });
}
BENCHMARK(BM_OpaqueCopyFrame)->Unit(benchmark::kMicrosecond);

// A whole screen's picture onto a slanted quad of about half the screen.
void BM_MapQuad(benchmark::State& state)
{
    Frame from, to;
    for (size_t i = 0; i < from.pixels.size(); ++i)
        from.pixels[i] = static_cast<uint8_t>(i % 251);
    const CPoint16 source[4] = {{0, 0}, {kW - 1, 0}, {kW - 1, kH - 1}, {0, kH - 1}};
    const CPoint16 quad[4] = {{40, 20}, {600, 60}, {560, 460}, {20, 400}};
    Measure(state, [&] { DrawTexturedPolygon(from.Block(), to.Block(), source, quad, 4); });
}
BENCHMARK(BM_MapQuad)->Unit(benchmark::kMicrosecond);

} // namespace
