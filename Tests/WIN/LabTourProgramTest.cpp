// SPDX-License-Identifier: GPL-3.0-or-later
// The guided tour in the whole program: the Tour button's click runs it,
// the frames show the tour's hand moving over the lab, and a click of the
// real mouse ends it with the lab as it was.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <set>
#include <utility>
#include <vector>

#include "Engine/Display/CDisplayEngine.h"
#include "Foundation/DataWriter.h"
#include "Visual/Base/EIdler.h"
#include "Visual/Base/VisualClock.h"
#include "Platform/AudioStepped.h"
#include "Platform/EventLoop.h"
#include "Platform/Input.h"
#include "Platform/VirtualKeys.h"
#include "Ruvuzivi/Workbench/CircuitBoard.h"
#include "Ruvuzivi/Workbench/CircuitBuilder.h"
#include "Ruvuzivi/Workbench/CircuitEditTour.h"
#include "Ruvuzivi/Workbench/ElectricityModule.h"
#include "Ruvuzivi/Workbench/TourButton.h"
#include "Visual/ECursorManager.h"
#include "WIN/CTlxApp.h"
#include "LabProgram.h"
#include "WholeProgram.h"

namespace {

// Where the tour's hand was seen at each narration's end, and how much of
// the hand the composed frame showed there; a press of the real mouse is
// posted a little into the step to stop at.
class HandWatcher : public CircuitEditTour::Observer, public EIdler {
public:
    HandWatcher(CDisplayEngine* display, const platform::Window& window, int16_t stopStep)
        : EIdler(nullptr), mDisplay(display), mWindow(window), mStop(stopStep)
    {
        Start(1, IdleTickCount());
    }
    void StepStarted(int16_t step) override
    {
        if (step == mStop)
            mCountdown = 20;
    }
    void NarrationEnded(int16_t) override
    {
        ECursorManager* manager = ECursorManager::Instance();
        ControlledCursor* hand = manager ? manager->GetSpritePointer() : nullptr;
        if (!hand || hand->GetCursorId() != kTourPointerCursor)
            return;
        // The hand's skin: warm light peach, which nothing else of the
        // lab's screen near the tools shows.
        const CPoint16 corner = hand->GetLocation() - hand->GetHotSpot();
        int skin = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const int px = corner.x + x, py = corner.y + y;
                if (px < 0 || py < 0 || px >= 640 || py >= 480)
                    continue;
                const auto& c = mWindow.Palette()[mDisplay->GetWorkPage().GetPixelXY(px, py)];
                if (c.red > 220 && c.green > 160 && c.green < 235 && c.blue > 110 && c.blue < 210)
                    ++skin;
            }
        seen.push_back({hand->GetLocation(), skin});
    }
    int16_t Tick() override
    {
        if (mCountdown > 0 && --mCountdown == 0) {
            platform::Event press;
            press.kind = platform::EventKind::LButtonDown;
            press.x = 300;
            press.y = 200;
            platform::PostEvent(press);
        }
        return 0;
    }
    std::vector<std::pair<CPoint16, int>> seen;

private:
    CDisplayEngine* mDisplay;
    const platform::Window& mWindow;
    int16_t mStop;
    int mCountdown = 0;
};

class LabTourProgram : public wintest::WholeProgram {
protected:
    LabTourProgram()
    {
        // The narrations play on the stepped clock.
        mOldFactory = platform::SetAudioDriverFactory([](const platform::AudioFormat& format) {
            return std::unique_ptr<platform::AudioDriver>(std::make_unique<platform::SteppedAudioDriver>(format));
        });
    }
    ~LabTourProgram() override { platform::SetAudioDriverFactory(std::move(mOldFactory)); }
    void SetUp() override
    {
        engine.SafeInit();
        ASSERT_TRUE(engine.IsInitComplete());
        engine.SafePaint();
        ASSERT_EQ(engine.GetCurrentModule(), 2);
        display = dynamic_cast<CDisplayEngine*>(&engine.GetDisplay());
        ASSERT_NE(display, nullptr);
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
        CircuitEditTour::SetObserver(nullptr);
        platform::SetKeyDown(platform::kVkLButton, false);
        wintest::WholeProgram::TearDown();
    }
    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            clock.Advance(17);
            engine.SafeTick();
        }
    }
    // A click handed to the program: pressed and let go at the point.
    void Click(CPoint16 at)
    {
        script.steps.clear();
        script.steps.push_back({at, false});
        platform::SetMousePosition(at.x, at.y);
        platform::SetKeyDown(platform::kVkLButton, true);
        engine.SafeMouseDownAt(at);
        platform::SetKeyDown(platform::kVkLButton, false);
        script.steps.clear();
        Tick(2);
    }

    wintest::ScriptedClock script{clock};
    platform::ScopedClock scripted{script};
    CDisplayEngine* display = nullptr;
    ElectricityModule* lab = nullptr;
    CircuitBoard* board = nullptr;

private:
    platform::AudioDriverFactory mOldFactory;
};

TEST_F(LabTourProgram, TheTourButtonRunsItsHandMovesAndAClickEndsIt)
{
    std::unique_ptr<DataWriter> before;
    board->SaveState(before);
    const std::vector<uint8_t> record(before->Data(), before->Data() + before->Size());

    HandWatcher watcher(display, window, 12);
    CircuitEditTour::SetObserver(&watcher);
    Click(lab->GetTourButton()->GetCenter());
    CircuitEditTour::SetObserver(nullptr);

    // It ran up to the step the click came in, and no further.
    EXPECT_EQ(CircuitEditTour::LastStepReached(), 12);
    EXPECT_FALSE(CircuitEditTour::LastRanToEnd());
    // The hand showed in the frames, in more than one place.
    std::set<std::pair<int, int>> places;
    for (const auto& [at, skin] : watcher.seen) {
        EXPECT_GT(skin, 40) << at.x << "," << at.y;
        places.insert({at.x, at.y});
    }
    EXPECT_GE(places.size(), 3u);
    // The child's pointer and board are back.
    ASSERT_NE(ECursorManager::Instance(), nullptr);
    EXPECT_FALSE(ECursorManager::Instance()->IsSpriteMode());
    std::unique_ptr<DataWriter> after;
    board->SaveState(after);
    EXPECT_EQ(std::vector<uint8_t>(after->Data(), after->Data() + after->Size()), record);
    EXPECT_EQ(dynamic_cast<CircuitEditTour*>(lab->GetTopDirector()), nullptr);
}

// Presses Tour once the lab's tools are alive, from the idle list.
class PressTour : public EIdler {
public:
    PressTour() : EIdler(nullptr) { Start(1, IdleTickCount()); }
    int16_t Tick() override
    {
        CircuitBuilder* builder = CircuitBuilder::GetInstance();
        ElectricityModule* lab = ElectricityModule::GetInstance();
        if (!mDone && builder && builder->AreToolsEnabled() && lab && ++mTicks > 30) {
            mDone = true;
            const CPoint16 at = lab->GetTourButton()->GetCenter();
            platform::InjectLeftButton(at.x, at.y, true);
            platform::InjectLeftButton(at.x, at.y, false);
        }
        return 0;
    }

private:
    bool mDone = false;
    int mTicks = 0;
};

// The whole program from the shell's start: a while after the lab opens,
// a press on Tour; in the tour's fifth step the window is closed. The
// tour ends in that step, puts the lab back, and the program ends.
class TourCloseProgram : public COrvanApp, public CircuitEditTour::Observer {
public:
    TourCloseProgram() { CircuitEditTour::SetObserver(this); }
    ~TourCloseProgram() override { CircuitEditTour::SetObserver(nullptr); }
    ModuleJumpTable* ApplicationJumpTable(unsigned module) override
    {
        if (module != 2)
            return COrvanApp::ApplicationJumpTable(module);
        mLab = *COrvanApp::ApplicationJumpTable(2);
        mLab.create = [] {
            CreateElectricityModule();
            gPress = std::make_unique<PressTour>();
            gStarted = true;
        };
        return &mLab;
    }
    void StepStarted(int16_t step) override
    {
        if (step == 5)
            platform::InjectClose();
        // A close that did not end the tour would let it go on.
        if (step > 5)
            gStepsAfterClose = true;
    }
    void NarrationEnded(int16_t) override {}
    static inline std::unique_ptr<PressTour> gPress;
    static inline bool gStarted = false;
    static inline bool gStepsAfterClose = false;

private:
    ModuleJumpTable mLab;
};

TEST(LabTourProgramClose, ACloseDuringTheTourEndsItThereAndThenTheProgram)
{
    platform::ClearEvents();
    platform::ReleaseAllKeys();
    platform::SetQuitPending(false);
    platform::SetCommandLine("/LM");
    ResetHomeModule();
    testsupport::ScopedUserFolders folders;
    platform::SteppedClock clock{5000};
    platform::ScopedClock scopedClock{clock};
    const platform::MessageBoxHandler old =
        platform::SetMessageBoxHandler([](const platform::MessageRequest&) { return platform::MessageAnswer::Cancel; });
    int status = -1;
    std::ostringstream errors;
    {
        CTlxApp shell;
        TourCloseProgram program;
        program.SetLocalResourceFolder(ZARAVI_TEST_DATA_DIR "/");
        status = RunProgram(shell, errors);
        TourCloseProgram::gPress.reset();
        program.Exit();
    }
    EXPECT_TRUE(TourCloseProgram::gStarted);
    EXPECT_EQ(CircuitEditTour::LastStepReached(), 5);
    EXPECT_FALSE(CircuitEditTour::LastRanToEnd());
    EXPECT_FALSE(TourCloseProgram::gStepsAfterClose);
    EXPECT_EQ(status, 0) << errors.str();
    platform::SetMessageBoxHandler(old);
    platform::SetCommandLine("");
    platform::ClearEvents();
}

} // namespace
