// SPDX-License-Identifier: GPL-3.0-or-later
// Laying out and drawing a page-text paragraph in the real page-text face
// (font 70 of module 5 in the data folder): a refresh of a fixed box, which
// reuses its bitmap, and the measuring every layout leans on.
#include <benchmark/benchmark.h>

#include <string>

#include "Engine/Core/CResourceHost.h"
#include "Engine/Display/AnimCalls.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Visual/Base/CEmbedableString.h"
#include "Visual/CTextBox.h"
#include "Visual/CTxtFont.h"

namespace {

const char* const kParagraph =
    "A circuit is a closed path. Electricity leaves the battery at one end, flows through the wires and "
    "the bulb, and comes back to the other end. Open a switch anywhere on the path and the bulb goes dark "
    "at once; close it, and the light is back. A fuse is a thin wire that melts when too much electricity "
    "flows, and so it opens the path before the wires grow hot.";

// Declared first in each benchmark, so it is destroyed last: fonts and boxes made after it are
// gone before its screen is torn down.
struct Page {
    CResourceHost host;
    CDisplayEngine display;
    Page()
    {
        host.SetResourcePath(std::string(ZARAVI_TEST_DATA_DIR) + "/");
        host.SetCurrentModule(5);
        // The resource path and the current module are set before this, and the caller's font is
        // constructed only once module 5's file has been opened.
        host.OpenModuleResFile(5, false);
        display.CreateScreen(640, 480);
    }
    ~Page()
    {
        display.DestroyScreen();
        display.FreeStaticsAndSprites();
    }
};

// Setup happens once and only the loop is timed, so the two alignments differ in nothing but the
// flags passed here.
void RefreshParagraph(benchmark::State& state, uint8_t alignment)
{
    Page page;
    CTxtFont font(70, 13, 1);
    // Returning here leaves before the timed loop, so a missing font is reported as a skip and
    // yields no figures.
    if (!font.IsUsable()) {
        state.SkipWithError("no page-text font in the data folder");
        return;
    }
    CEmbedableString text;
    text.Assign(kParagraph);
    const CRect16 rect(0, 0, 400, 200);
    // The options hold addresses of locals, and text, font and rect are all declared before the
    // box, so they outlive it.
    STextBoxOptions o;
    o.text = &text;
    o.font = &font;
    o.rect = &rect;
    o.alignment = alignment;
    o.margins = CPoint16(4, 2);
    CTextBox box(o);
    for (auto _ : state) {
        box.Refresh(true);
        benchmark::DoNotOptimize(box.GetLineCount());
        // The redisplay each refresh appends would pile up without steps.
        ResetAnim(box.GetAnim());
    }
    // Items are characters, passes times text length, so the rate stays comparable if the
    // paragraph changes.
    state.SetItemsProcessed(state.iterations() * text.GetLength());
}

void BM_RefreshLeft(benchmark::State& state) { RefreshParagraph(state, kTextAlignLeft | kTextAlignTop); }
void BM_RefreshJustifiedSpread(benchmark::State& state)
{
    RefreshParagraph(state, kTextAlignJustify | kTextAlignSpread);
}

void BM_MeasureParagraph(benchmark::State& state)
{
    Page page;
    CTxtFont font(70, 13, 1);
    // Built before the loop, so neither copying the literal nor finding its length is timed.
    const std::string text = kParagraph;
    for (auto _ : state)
        benchmark::DoNotOptimize(font.Measure(text.data(), INT16_MAX, int32_t(text.size())));
    state.SetItemsProcessed(state.iterations() * int64_t(text.size()));
}

BENCHMARK(BM_RefreshLeft);
BENCHMARK(BM_RefreshJustifiedSpread);
BENCHMARK(BM_MeasureParagraph);

} // namespace
