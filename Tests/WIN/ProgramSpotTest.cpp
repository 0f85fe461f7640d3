// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program answering the mouse: a press on the lab's exit icon
// leaves the lab as the modules say (back to the home module, which then
// quits), the icon showing its pressed picture meanwhile; a spot's jump,
// and a switch asked for by a spot's action, run after the click walk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/HomeModule.h"
#include "Engine/Display/CControlBar.h"
#include "Engine/Display/CCursors.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/CSpotList.h"
#include "Engine/Display/SpotCalls.h"
#include "Platform/Clock.h"
#include "Platform/CommandLine.h"
#include "Platform/Cursor.h"
#include "Platform/EventLoop.h"
#include "Platform/Input.h"
#include "Platform/MessageBox.h"
#include "Platform/VirtualKeys.h"
#include "Platform/Window.h"
#include "Support/TempFolder.h"
#include "WIN/COrvanApp.h"
#include "WIN/CTlxApp.h"
#include "WIN/ModuleTables.h"
#include "PlainLab.h"

namespace {

std::vector<std::string> gLog;

CDisplayEngine* Display() { return CDisplayEngine::Current(); }

void LabStarted()
{
    gLog.push_back("lab started");
    // What the lab shows: its exit icon (with its pressed picture) and,
    // while it is still being entered, our watch.
    CCorIcon& exit = Display()->GetControlBar().Get(CControlBar::kExit);
    if (exit.IsVisible() && exit.GetNormalSprite() && exit.GetAlternateSprite())
        gLog.push_back("exit icon shown");
    if (platform::CurrentColorCursor() && platform::CurrentColorCursor() == Display()->GetCursors().GetWatch())
        gLog.push_back("our watch");
    platform::InjectLeftButton(exit.GetPosition().x + 10, exit.GetPosition().y + 10, true);
    platform::InjectLeftButton(exit.GetPosition().x + 10, exit.GetPosition().y + 10, false);
}

void LabExit()
{
    const bool pressed = Display()->GetControlBar().Get(CControlBar::kExit).GetState() != 0;
    gLog.push_back(pressed ? "lab exit, icon pressed" : "lab exit");
    if (platform::CurrentColorCursor() && platform::CurrentColorCursor() == Display()->GetCursors().GetArrow())
        gLog.push_back("our arrow");
}

ModuleJumpTable gHome;
void HomeStarted()
{
    gLog.push_back("home started");
    GetHomeModuleTable()->started();
}

class ExitProgram : public COrvanApp {
public:
    ModuleJumpTable* ApplicationJumpTable(unsigned module) override
    {
        if (module == 1) {
            gHome = *GetHomeModuleTable();
            gHome.started = &HomeStarted;
            return &gHome;
        }
        if (module != 2)
            return COrvanApp::ApplicationJumpTable(module);
        mLab = wintest::PlainLabTable();
        mLab.started = &LabStarted;
        mLab.exit = &LabExit;
        return &mLab;
    }

private:
    ModuleJumpTable mLab;
};

class ProgramMouse : public ::testing::Test {
protected:
    ProgramMouse()
    {
        gLog.clear();
        platform::ClearEvents();
        platform::ReleaseAllKeys();
        platform::SetCommandLine("/LM");
        ResetHomeModule();
        mOldBoxes = platform::SetMessageBoxHandler(
            [](const platform::MessageRequest&) { return platform::MessageAnswer::Cancel; });
    }
    ~ProgramMouse() override
    {
        platform::SetMessageBoxHandler(mOldBoxes);
        platform::SetCommandLine("");
        platform::ClearEvents();
        platform::ReleaseAllKeys();
    }

    testsupport::ScopedUserFolders folders;
    platform::SteppedClock clock{5000};
    platform::ScopedClock scopedClock{clock};

private:
    platform::MessageBoxHandler mOldBoxes;
};

TEST_F(ProgramMouse, APressOnTheLabsExitIconGoesBackHomeAndTheProgramEnds)
{
    CTlxApp framework;
    ExitProgram engine;
    engine.SetLocalResourceFolder(ZARAVI_TEST_DATA_DIR "/");
    engine.SetSoundPort(nullptr);
    ASSERT_TRUE(framework.InitInstance());
    EXPECT_EQ(framework.Run(), 0);
    EXPECT_EQ(gLog, (std::vector<std::string>{"home started", "lab started", "exit icon shown", "our watch",
                                              "lab exit, icon pressed", "our arrow", "home started"}));
    EXPECT_TRUE(engine.GetFailure().empty()) << engine.GetFailure();
}

int16_t gActionModule = -1;
void SwitchFromAction(int16_t)
{
    // Inside the walk the lab is still current.
    gActionModule = static_cast<int16_t>(GetCoreApp()->GetCurrentModule());
    SwitchToModule(5);
    gActionModule = static_cast<int16_t>(gActionModule * 10 + GetCoreApp()->GetCurrentModule());
}

TEST_F(ProgramMouse, ASpotsJumpAndASwitchFromItsActionRunAfterTheClick)
{
    platform::Window window;
    window.Create("Zaravi");
    // The lab's descriptor without the lab, whose own click entry would
    // take every click before the engine's spots.
    class SpotProgram : public COrvanApp {
    public:
        ModuleJumpTable* ApplicationJumpTable(unsigned module) override
        {
            return module == 2 ? &mLab : COrvanApp::ApplicationJumpTable(module);
        }

    private:
        ModuleJumpTable mLab = wintest::PlainLabTable();
    } engine;
    engine.SetLocalResourceFolder(ZARAVI_TEST_DATA_DIR "/");
    engine.SetSoundPort(nullptr);
    engine.SafeInit();
    engine.SafePaint();
    ASSERT_EQ(engine.GetCurrentModule(), 2);

    // A disabled spot without action that names a module still jumps.
    CRect16 r(200, 200, 260, 240);
    NewSpot(40, &r);
    SetSpotEnabled(40, 0);
    SetSpotJump(40, 5);
    EXPECT_EQ(engine.SafeMouseDownAt(CPoint16(230, 220)), 1);
    EXPECT_EQ(engine.GetCurrentModule(), 5);
    EXPECT_EQ(Display()->GetSpotList()->Count(), 0u); // the lab's spots went with it

    // Back in the lab: an action that switches sees the switch only later.
    engine.ExitModule(false);
    engine.GoToModule(2, false);
    NewSpot(41, &r);
    SetClickAction(41, &SwitchFromAction);
    EXPECT_EQ(engine.SafeMouseDownAt(CPoint16(230, 220)), 1);
    EXPECT_EQ(gActionModule, 22);
    EXPECT_EQ(engine.GetCurrentModule(), 5);

    // Outside the click limit a press is refused.
    CRect16 limit(0, 0, 100, 100);
    engine.SetClickLimit(&limit);
    EXPECT_EQ(engine.SafeMouseDownAt(CPoint16(150, 50)), 0);
    engine.SetClickLimit(nullptr);
    engine.Exit();
    window.Destroy();
}

} // namespace
