// SPDX-License-Identifier: GPL-3.0-or-later
// The quick reference in the whole program: the lab's tab slides the panel
// in, its arrow turns two pages, a click outside slides it away, and the
// lab takes the next press at once: a wire laid from hole to hole.
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "Engine/Core/AppPrefsBlock.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Platform/VirtualKeys.h"
#include "Ruvuzivi/FactBook/FQuick.h"
#include "Ruvuzivi/Workbench/CircuitBoard.h"
#include "Ruvuzivi/Workbench/CircuitBuilder.h"
#include "Ruvuzivi/Workbench/CircuitWireLayout.h"
#include "Ruvuzivi/Workbench/ElectricityModule.h"
#include "Ruvuzivi/Workbench/QuickReferenceButton.h"
#include "Support/PngFile.h"
#include "Visual/EAnimation.h"
#include "LabProgram.h"
#include "WholeProgram.h"

namespace {

// The pointer is scripted by the lab tests' stepped clock.
using Step = wintest::ScriptStep;
using wintest::ScriptedClock;

// Drives the engine directly, without the framework's message loop: time moves only when a test
// ticks it, and a press is played from a script. SetUp brings the program into the lab, so a test
// body starts with the workbench already usable.
class QuickReferenceProgram : public wintest::WholeProgram {
protected:
    void SetUp() override
    {
        engine.SafeInit();
        ASSERT_TRUE(engine.IsInitComplete());
        // Init alone enters no module; the first paint starts the engine, so the current module
        // can be checked only after it.
        engine.SafePaint();
        ASSERT_EQ(engine.GetCurrentModule(), 2);
        display = dynamic_cast<CDisplayEngine*>(&engine.GetDisplay());
        ASSERT_NE(display, nullptr);
        // The lab enables its tools some ticks after entry, and the builder may not exist before
        // then, hence the null check first. The wait is bounded at 600 ticks of 17 ms, about 10
        // seconds of stepped time.
        for (int i = 0; i < 600 && !(CircuitBuilder::GetInstance() && CircuitBuilder::GetInstance()->AreToolsEnabled());
             ++i)
            Tick();
        lab = ElectricityModule::GetInstance();
        ASSERT_NE(lab, nullptr);
        board = lab->GetBuilder()->GetCurrentBoardOrNull();
        ASSERT_NE(board, nullptr);
    }
    void TearDown() override
    {
        platform::SetKeyDown(platform::kVkLButton, false);
        wintest::WholeProgram::TearDown();
    }
    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            // Time moves before the tick, so each tick sees a clock 17 ms further on, about one 60
            // Hz frame.
            clock.Advance(17);
            engine.SafeTick();
        }
    }
    // A press handed to the program as its click, carried through the
    // points and let go at the last.
    void Press(CPoint16 at, std::vector<CPoint16> through = {})
    {
        // The script must be complete before the click is handed over, because it is cleared as
        // soon as that call returns.
        script.steps.clear();
        for (CPoint16 p : through)
            for (int i = 0; i < 3; ++i)
                script.steps.push_back({p, true});
        // The last step has the button up, so a drag ends there. Three points give nine held steps
        // and one release; a plain click is the release alone.
        script.steps.push_back({through.empty() ? at : through.back(), false});
        platform::SetMousePosition(at.x, at.y);
        platform::SetKeyDown(platform::kVkLButton, true);
        engine.SafeMouseDownAt(at);
        platform::SetKeyDown(platform::kVkLButton, false);
        script.steps.clear();
        // Lets the click's effects run and be drawn before the caller checks or saves anything.
        Tick(2);
        engine.SafePaint();
    }
    void Save(const std::string& name)
    {
        std::vector<uint8_t> pixels(640 * 480);
        // Pixels are palette indices stored row by row, so (5, 2) lands at 2 * 640 + 5 = 1285.
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                pixels[static_cast<size_t>(y * 640 + x)] = display->GetWorkPage().GetPixelXY(x, y);
        std::array<std::array<uint8_t, 3>, 256> palette{};
        for (size_t i = 0; i < 256; ++i) {
            const auto& e = window.Palette()[i];
            palette[i] = {e.red, e.green, e.blue};
        }
        const auto path = std::filesystem::path(ZARAVI_TEST_DATA_DIR).parent_path() / name;
        EXPECT_TRUE(testsupport::WritePalettedPng(path, 640, 480, pixels, palette)) << path;
    }

    ScriptedClock script{clock};
    // Declared after the script it refers to, so it is destroyed first.
    platform::ScopedClock scripted{script};
    CDisplayEngine* display = nullptr;
    ElectricityModule* lab = nullptr;
    CircuitBoard* board = nullptr;
};

TEST_F(QuickReferenceProgram, ThePanelOpensTurnsClosesAndTheLabBuildsOn)
{
    QuickReferenceButton* tab = lab->GetQuickReferenceButton();
    ASSERT_NE(tab, nullptr);
    Press(tab->GetCenter());
    FQuickDlg* panel = FQuickDlg::GetInstance();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->IsShown(), 1);
    EXPECT_EQ(panel->GetFrame()->GetPosition(), CPoint16(0, 248));
    for (int turn = 1; turn <= 2; ++turn) {
        Press(panel->GetNextButton()->GetCenter());
        // Turning a page must keep the same panel; a closed one would leave the pointer dangling
        // for the next line.
        ASSERT_EQ(FQuickDlg::GetInstance(), panel);
        EXPECT_EQ(panel->GetPage(), turn);
    }
    EXPECT_EQ(panel->GetPageItem()->GetResourceId(), 2892);
    Save("quickref-open.png");

    // The panel's frame starts at y 248, so y 120 lies above it. From here on the panel pointer
    // must not be used.
    Press(CPoint16(500, 120));
    EXPECT_EQ(FQuickDlg::GetInstance(), nullptr);
    ASSERT_EQ(GetCurrentModule(), lab);

    // Counted first, so the check holds whatever wires the board already has.
    const int before = board->GetWireLayout()->WireCount();
    const CPoint16 a = board->HoleToPoint({3, 3});
    const CPoint16 b = board->HoleToPoint({3, 9});
    Press(a, {a + CPoint16(5, 5), CPoint16((a.x + b.x) / 2, int(a.y)), b});
    EXPECT_EQ(board->GetWireLayout()->WireCount(), before + 1);
    Save("quickref-after.png");
}

} // namespace
