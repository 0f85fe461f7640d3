// SPDX-License-Identifier: GPL-3.0-or-later
// The screen transitions in the whole program on the dummy drivers and the
// stepped clock: ShowWorkPage with each effect ends with the composed work
// page on the window, the dissolve follows the fade settings, a close
// during a transition is left for the top-level loop, and leaving a module
// or suspending it frees the saved page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/HomeModule.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/TransitionCalls.h"
#include "Platform/Clock.h"
#include "Platform/CommandLine.h"
#include "Platform/EventLoop.h"
#include "Platform/Input.h"
#include "Platform/MessageBox.h"
#include "Platform/PaletteDevice.h"
#include "Platform/Window.h"
#include "Support/TempFolder.h"
#include "WIN/COrvanApp.h"
#include "WholeProgram.h"

namespace {

class TransitionProgramTest : public wintest::WholeProgram {
protected:
    TransitionProgramTest()
    {
        engine.SafeInit();
        engine.SafePaint();
        display = dynamic_cast<CDisplayEngine*>(&engine.GetDisplay());
    }

    // A new picture in both pages (whatever the update composes from the
    // background, it is this), marked dirty all over.
    void Compose(int seed)
    {
        for (COffScreen* page : {&display->GetBackgroundPage(), &display->GetWorkPage()})
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x)
                    page->SetPixelXY(x, y, static_cast<uint8_t>(10 + (x * 3 + y * 7 + seed * 41) % 236));
        CRect16 all(0, 0, 640, 480);
        InvalRect(&all);
    }

    ::testing::AssertionResult WindowShowsWorkPage()
    {
        const COffScreen& work = display->GetWorkPage();
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (window.Pixels()[y * window.Pitch() + x] != work.GetPixelXY(x, y))
                    return ::testing::AssertionFailure() << "pixel " << x << "," << y;
        return ::testing::AssertionSuccess();
    }

    CDisplayEngine* display = nullptr;
};

TEST_F(TransitionProgramTest, EveryEffectOfShowWorkPageEndsWithTheWorkPageOnTheWindow)
{
    ASSERT_TRUE(engine.IsRunning());
    ASSERT_NE(display, nullptr);
    struct {
        int16_t effect;
        uint64_t minPresents, minMs;
    } cases[] = {
        {0, 1, 0},    {1, 14, 220},  {2, 80, 930}, {3, 80, 930}, {7, 14, 220},
        {8, 13, 220}, {9, 80, 930}, {10, 80, 930}, {6, 1, 0},    {11, 1, 0},
        {-1, 1, 0}, // ShowWorkPage never slides: -1 shows plainly
    };
    int seed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.effect);
        Compose(++seed);
        const uint64_t presents = window.PresentCount(), ms = clock.Milliseconds();
        ShowWorkPage(c.effect);
        EXPECT_TRUE(WindowShowsWorkPage());
        EXPECT_GE(window.PresentCount() - presents, c.minPresents);
        EXPECT_GE(clock.Milliseconds() - ms, c.minMs);
        EXPECT_LT(clock.Milliseconds() - ms, 1500u);
        EXPECT_TRUE(display->GetDirtyList()->IsEmpty());
        if (c.minPresents == 1) {
            EXPECT_EQ(window.PresentCount() - presents, 1u);
        }
    }
    // The screen update itself slides when asked directly.
    Compose(++seed);
    const uint64_t presents = window.PresentCount();
    display->UpdateScreen(display->GetDirtyList(), kScreenSlideLeft);
    EXPECT_TRUE(WindowShowsWorkPage());
    EXPECT_GE(window.PresentCount() - presents, 319u);
    EXPECT_TRUE(shown.empty());
}

TEST_F(TransitionProgramTest, TheDissolveFollowsTheFadeSettingsAndNeedsASavedPage)
{
    ASSERT_NE(display, nullptr);
    // Without a saved page the dissolve shows the picture plainly.
    Compose(1);
    uint64_t presents = window.PresentCount();
    ShowWorkPage(kScreenFade);
    EXPECT_TRUE(WindowShowsWorkPage());
    EXPECT_EQ(window.PresentCount() - presents, 1u);

    SaveWorkPage();
    ASSERT_TRUE(display->GetTransitions().HasSavedPage());
    SetFadeSteps(5);
    SetFadeStepTime(50);
    Compose(2);
    presents = window.PresentCount();
    const uint64_t ms = clock.Milliseconds();
    ShowWorkPage(kScreenFade);
    EXPECT_TRUE(WindowShowsWorkPage());
    // Five passes, the final blit, and the update's own copy.
    EXPECT_EQ(window.PresentCount() - presents, 7u);
    EXPECT_EQ(clock.Milliseconds() - ms, 200u);
    // Both pages hold the new picture: the next dissolve needs no new save.
    const COffScreen* saved = display->GetTransitions().GetSavedPage();
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->GetPixelXY(321, 123), display->GetWorkPage().GetPixelXY(321, 123));
    Compose(3);
    ShowWorkPage(kScreenFade);
    EXPECT_TRUE(WindowShowsWorkPage());

    ReleaseSavedPage();
    EXPECT_FALSE(display->GetTransitions().HasSavedPage());
}

TEST_F(TransitionProgramTest, ACloseDuringATransitionIsLeftForTheTopLevelLoop)
{
    ASSERT_NE(display, nullptr);
    Compose(4);
    platform::Event close;
    close.kind = platform::EventKind::Close;
    platform::PostEvent(close);
    const uint64_t ms = clock.Milliseconds();
    ShowWorkPage(kScreenWipeRight);
    // No column waits for its time: the whole page shows at once.
    EXPECT_TRUE(WindowShowsWorkPage());
    EXPECT_LT(clock.Milliseconds() - ms, 20u);
    EXPECT_TRUE(platform::HasEventOfKind(platform::EventKind::Close));
    EXPECT_TRUE(engine.IsRunning());
}

TEST_F(TransitionProgramTest, LeavingOrSuspendingTheModuleFreesTheSavedPage)
{
    ASSERT_NE(display, nullptr);
    ASSERT_EQ(engine.GetCurrentModule(), 2);
    SaveWorkPage();
    ASSERT_TRUE(display->GetTransitions().HasSavedPage());
    engine.SaveContext();
    EXPECT_FALSE(display->GetTransitions().HasSavedPage());
    engine.RestoreContext();
    EXPECT_EQ(engine.GetCurrentModule(), 2);

    SaveWorkPage();
    ASSERT_TRUE(display->GetTransitions().HasSavedPage());
    ReloadModule();
    EXPECT_EQ(engine.GetCurrentModule(), 2);
    EXPECT_FALSE(display->GetTransitions().HasSavedPage());
    // A dissolve in the module entered again has nothing to start from.
    Compose(5);
    ShowWorkPage(kScreenFade);
    EXPECT_TRUE(WindowShowsWorkPage());

    SaveWorkPage();
    engine.SafeExit();
    EXPECT_FALSE(display->GetTransitions().HasSavedPage());
}

} // namespace
