// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program with text objects and printing: the engine's font file
// joins the faces at start-up and leaves at exit, module entry sets the
// text defaults, a text object reaches the window and takes a click, module
// exit deletes it, and a print names its document after the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/CText.h"
#include "Engine/Display/CTextList.h"
#include "Engine/Display/Printing.h"
#include "Engine/Display/SpotCalls.h"
#include "Engine/Display/TextCalls.h"
#include "Platform/Window.h"
#include "Support/RecordingPrinter.h"
#include "WIN/COrvanApp.h"
#include "WholeProgram.h"

namespace {

SRect gArea;
bool AreaOf(int32_t, SRect* rect)
{
    *rect = gArea;
    return true;
}

class TextProgramTest : public wintest::WholeProgram {
protected:
    ~TextProgramTest() override { SetPrintSpotRectHook(nullptr); }
};

TEST_F(TextProgramTest, TextsAndFontsLiveFromStartUpToExitAndPrintsAreNamedAfterTheProgram)
{
    EXPECT_NE(CText::GetFont(15).FaceName(), "FONT0015");
    engine.SafeInit();
    ASSERT_TRUE(engine.IsInitComplete());
    EXPECT_EQ(CText::GetFont(15).FaceName(), "FONT0015") << "the engine's font file is added";
    engine.SafePaint();
    ASSERT_EQ(engine.GetCurrentModule(), 2);
    EXPECT_EQ(GetPrintMode(), kPrintColor) << "start-up prints in colour";
    // Module entry's defaults: black on white, transparent.
    EXPECT_EQ(TextDefaults().foreground, 0x000000u);
    EXPECT_EQ(TextDefaults().background, 0xFFFFFFu);
    EXPECT_EQ(TextDefaults().mode, kTextModeTransparent);

    auto* display = dynamic_cast<CDisplayEngine*>(&engine.GetDisplay());
    ASSERT_NE(display, nullptr);
    SetDefaultTextFont(21);
    SetDefaultTextColors(0, 14, kTextModeFilled);
    const int16_t ox = engine.GetModuleOriginX(), oy = engine.GetModuleOriginY();
    CText* text = NewText("Volts", CRect16(100, 100, 200, 130), kTextAlignLeft | kTextAlignTop);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetBounds().left, 100 + ox) << "module coordinates";
    Wait(1);
    std::vector<uint32_t> frame;
    ASSERT_TRUE(window.ReadPresentedFrame(frame));
    int dark = 0, light = 0;
    for (int y = 100 + oy; y < 130 + oy; ++y)
        for (int x = 100 + ox; x < 200 + ox; ++x) {
            const uint32_t c = frame[static_cast<size_t>(y) * 640 + x];
            dark += c == 0;
            light += c == 0xFFFFFF;
        }
    EXPECT_GT(dark, 20) << "the word's ink";
    EXPECT_GT(light, 1000) << "the filled background";

    // A press on the word reaches the module's text entry.
    const SRect b = text->GetBounds();
    const int16_t word = static_cast<int16_t>(text->WordIndexAt({b.left + 5, b.top + 8}));
    EXPECT_EQ(word, 1);
    EXPECT_EQ(engine.SafeMouseDownAt(CPoint16(b.left + 5, b.top + 8)), 1);

    // A print of the screen goes to the printer under the program's name.
    testsupport::RecordingPrinter printer;
    printer.fileOutput = false;
    printer.defaultDevice = "Lab,labdrv,LPT1:";
    gArea = {0, 0, 640, 480};
    SetPrintSpotRectHook(&AreaOf);
    ASSERT_TRUE(PrintSpot(1));
    ASSERT_GE(printer.calls.size(), 2u);
    EXPECT_EQ(printer.calls[1], "StartDoc Zaravi Electricity Lab Picture");
    ASSERT_EQ(printer.pages.size(), 1u);
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(engine.IsComposeOnly());
    EXPECT_FALSE(engine.IsBusy());

    // Without a hook a print takes the spot list's own spot, on the screen.
    SetPrintSpotRectHook(nullptr);
    const CRect16 area(static_cast<int16_t>(40 - ox), static_cast<int16_t>(30 - oy), static_cast<int16_t>(340 - ox),
                       static_cast<int16_t>(230 - oy));
    NewSpot(77, &area);
    SRect onScreen;
    ASSERT_TRUE(GetSpotScreenRect(77, &onScreen));
    EXPECT_EQ(onScreen.left, 40);
    EXPECT_EQ(onScreen.bottom, 230);
    ASSERT_TRUE(PrintSpot(77));
    EXPECT_EQ(printer.pages.size(), 2u);
    EXPECT_FALSE(engine.IsBusy()) << "the watch cursor ends with the print";
    EXPECT_FALSE(PrintSpot(78)) << "no such spot";
    EXPECT_EQ(printer.pages.size(), 2u);

    engine.SafeExit();
    EXPECT_EQ(display->GetTextList()->GetCount(), 0u) << "module exit deletes the texts";
    EXPECT_NE(CText::GetFont(15).FaceName(), "FONT0015") << "and exit removes the font file";
}

} // namespace
