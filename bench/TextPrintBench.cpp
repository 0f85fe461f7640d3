// SPDX-License-Identifier: GPL-3.0-or-later
// Text objects and printing: rendering a paragraph in one of our faces
// into its picture (done once per change), drawing a rendered text into a
// page (done by every update that meets it), and the two print methods
// filling a whole 150-dpi A4 page from the 640 x 480 screen.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "Engine/Display/COffScreen.h"
#include "Engine/Display/CText.h"
#include "Engine/Display/Printing.h"
#include "Platform/Fonts.h"
#include "Platform/Printer.h"

namespace {

const char kParagraph[] =
    "A bulb lights when a current flows through it. Join the battery's two ends through the bulb with wires, "
    "and the circuit is closed: the electrons travel round and the filament glows.";

struct Fonts {
    Fonts() { platform::AddFontResource(std::filesystem::path(ZARAVI_TEST_DATA_DIR) / "BRVLFNT1.FON"); }
};

void BM_RenderParagraph(benchmark::State& state)
{
    static Fonts fonts;
    TextDefaults().fontId = 15;
    CText text(kParagraph, 300, 120, 0, 0, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(text.Render(kParagraph));
}
BENCHMARK(BM_RenderParagraph);

void BM_DrawRenderedText(benchmark::State& state)
{
    static Fonts fonts;
    TextDefaults().fontId = 15;
    CText text(kParagraph, 300, 120, 100, 100, 0);
    COffScreen page;
    page.Create(640, 480, nullptr);
    for (auto _ : state)
        text.Draw(page, nullptr);
}
BENCHMARK(BM_DrawRenderedText);

void PrintPage(benchmark::State& state, bool outline)
{
    COffScreen page;
    page.Create(640, 480, nullptr);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            page.SetPixelXY(x, y, static_cast<uint8_t>(10 + (x / 40 + y / 40) % 20));
    platform::PrinterDC dc;
    dc.mCaps = {1754, 1240, 297, 210, 150, 150, 24, 1, true, false};
    dc.mPage.assign(size_t(1754) * 1240 * 3, 0xFF);
    const SRect dest = PrintFitRect(640, 480, dc.Caps());
    for (auto _ : state) {
        if (outline)
            PrintOutline(page, dc, dest, {0, 0, 640, 480});
        else
            PrintDibColor(page, dc, dest, {0, 0, 640, 480});
        benchmark::ClobberMemory();
    }
}
void BM_PrintColourPage(benchmark::State& state) { PrintPage(state, false); }
void BM_PrintOutlinePage(benchmark::State& state) { PrintPage(state, true); }
BENCHMARK(BM_PrintColourPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintOutlinePage)->Unit(benchmark::kMillisecond);

} // namespace
