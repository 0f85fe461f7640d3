// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program on the dummy drivers: started as the shell starts it,
// it enters the lab through the module palette fades, and index patterns
// written into its background page reach the window in the lab palette's
// colours.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "Engine/Core/CResMgr.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/HomeModule.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/SpotCalls.h"
#include "Engine/Display/PaletteFormat.h"
#include "Platform/Clock.h"
#include "Platform/CommandLine.h"
#include "Platform/EventLoop.h"
#include "Platform/Input.h"
#include "Platform/MessageBox.h"
#include "Platform/PaletteDevice.h"
#include "Platform/VirtualKeys.h"
#include "Platform/Window.h"
#include "Support/TempFolder.h"
#include "WIN/COrvanApp.h"
#include "WholeProgram.h"

namespace {

// The colours the content gives a palette id: the PAL resource of the data
// folder as the display shows it (gamma-corrected, the static colours at
// both ends).
std::vector<uint32_t> ColoursOf(int32_t paletteId, double gamma)
{
    CResMgr mgr;
    const std::string file =
        std::string(ZARAVI_TEST_DATA_DIR) + "/Zaravi" + std::to_string(paletteId / 1000) + ".res";
    EXPECT_EQ(mgr.Open(file.c_str()), 1) << file;
    SResDirEntry* entry = mgr.FindEntry(restag::kPAL, paletteId);
    EXPECT_NE(entry, nullptr);
    std::vector<uint32_t> rgb(256, 0);
    if (!entry)
        return rgb;
    std::vector<uint8_t> bytes(entry->size);
    EXPECT_EQ(mgr.ReadEntry(bytes.data(), entry), 1);
    palformat::SPalColors colors;
    EXPECT_TRUE(palformat::Decode(bytes.data(), bytes.size(), colors));
    for (int i = 0; i < 256; ++i) {
        palformat::SRgb c = colors.colors[static_cast<size_t>(i)];
        if (i >= colors.count)
            c = {};
        uint32_t r = palformat::GammaCorrect(c.red, gamma), g = palformat::GammaCorrect(c.green, gamma),
                 b = palformat::GammaCorrect(c.blue, gamma);
        if (platform::IsStaticEntry(i)) {
            const platform::PaletteEntry s = platform::StaticColorAt(i);
            r = s.red;
            g = s.green;
            b = s.blue;
        }
        rgb[static_cast<size_t>(i)] = (r << 16) | (g << 8) | b;
    }
    return rgb;
}

using DisplayProgramTest = wintest::WholeProgram;

TEST_F(DisplayProgramTest, BackgroundPatternsReachTheWindowInTheModulePalettesColours)
{
    engine.SafeInit();
    ASSERT_TRUE(engine.IsInitComplete());
    auto* display = dynamic_cast<CDisplayEngine*>(&engine.GetDisplay());
    ASSERT_NE(display, nullptr);
    // The pages and both palettes exist from start-up.
    EXPECT_EQ(display->GetWorkPage().GetWidth(), 640);
    EXPECT_EQ(display->GetBackgroundPage().GetHeight(), 480);
    ASSERT_NE(display->GetBasePalette(), nullptr);
    EXPECT_TRUE(display->GetBasePalette()->GetPalette().HasPalette());

    // The first paint starts the engine: home, then straight on to the lab,
    // each entry fading the palette in steps that reach the window.
    const uint64_t presentsBefore = window.PresentCount();
    const uint64_t startMs = clock.Milliseconds();
    engine.SafePaint();
    ASSERT_TRUE(engine.IsRunning());
    EXPECT_EQ(engine.GetCurrentModule(), 2);
    EXPECT_EQ(display->GetLoadedPaletteId(), 2000);
    EXPECT_EQ(engine.GetRequestedPaletteId(), 2000);
    EXPECT_GE(window.PresentCount() - presentsBefore, 20u);
    // Two entries of two 20-tick fades.
    EXPECT_GE(clock.Milliseconds() - startMs, 4 * 19 * 1000 / 60u);
    EXPECT_TRUE(shown.empty());

    // The lab's palette is on the display, with its black.
    const std::vector<uint32_t> lab = ColoursOf(2000, engine.GetGamma(2000));
    const auto& device = platform::DisplayPalette().Entries();
    for (int i = 0; i < 256; ++i) {
        const platform::PaletteEntry& e = device[static_cast<size_t>(i)];
        ASSERT_EQ((uint32_t{e.red} << 16) | (uint32_t{e.green} << 8) | e.blue, lab[static_cast<size_t>(i)]) << i;
    }
    const uint8_t black = engine.GetBlackIndex();
    EXPECT_GE(black, 10);
    EXPECT_LE(black, 245);
    EXPECT_EQ(lab[black], 0u);

    // Index patterns in the background page, marked dirty, composed into
    // the work page and drawn by the tick; the control-bar icons and the
    // lab's pictures, drawn over the background, are put away first.
    SetExitIconVisible(0);
    display->DeleteAllAnimations();
    COffScreen& work = display->GetBackgroundPage();
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            work.SetPixelXY(x, y, static_cast<uint8_t>(x < 8 ? (y % 20 < 10 ? y % 10 : 246 + y % 10)
                                                             : 10 + (x + 3 * y) % 236));
    InvalRect(nullptr); // a null rectangle marks nothing
    CRect16 all(0, 0, 640, 480);
    InvalRect(&all);
    Wait(1);
    std::vector<uint32_t> frame;
    ASSERT_TRUE(window.ReadPresentedFrame(frame));
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(frame[static_cast<size_t>(y) * 640 + x], lab[work.GetPixelXY(x, y)]) << x << "," << y;

    // Only what is marked is drawn again: two pixels not black on the
    // window turn black in the background, one of them marked.
    std::vector<int> lit;
    for (int x = 8; x < 640 && lit.size() < 2; ++x)
        if (lab[work.GetPixelXY(x, 300)] != 0)
            lit.push_back(x);
    ASSERT_EQ(lit.size(), 2u);
    work.SetPixelXY(lit[0], 300, black);
    work.SetPixelXY(lit[1], 300, black);
    CRect16 one(lit[0], 300, lit[0] + 1, 301);
    InvalRect(&one);
    Wait(1);
    ASSERT_TRUE(window.ReadPresentedFrame(frame));
    EXPECT_EQ(frame[300 * 640 + lit[0]], 0u);
    EXPECT_NE(frame[300 * 640 + lit[1]], 0u);

    // The whitened backdrop takes the palette's entry nearest to white.
    WhiteOutBackground();
    const int32_t white = display->FindNearestPaletteIndex(0xFFFFFF, 10, 245);
    ASSERT_GE(white, 10);
    EXPECT_EQ(display->GetBackgroundPage().GetPixelXY(320, 240), white);
    EXPECT_TRUE(display->GetDirtyList()->IsEmpty());

    // The fact book's fade to black is seen on the window.
    FadeScreenToBlack(20);
    ASSERT_TRUE(window.ReadPresentedFrame(frame));
    EXPECT_EQ(frame[240 * 640 + 320], 0u);
    EXPECT_EQ(frame[0], 0u); // index 0: the static black
    EXPECT_EQ(frame[10 * 640], lab[246]);

    engine.SafeExit();
    EXPECT_FALSE(engine.IsRunning());
    EXPECT_EQ(display->GetDirtyList(), nullptr);
    EXPECT_FALSE(display->GetWorkPage().IsValid());
}

} // namespace
