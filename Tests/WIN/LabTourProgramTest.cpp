// SPDX-License-Identifier: GPL-3.0-or-later
// The guided tour in the whole program: the Tour button's click runs it,
// the frames show the tour's hand moving over the lab, and a click of the
// real mouse ends it with the lab as it was, the bin scrolled as the child
// left it and the help line and the hand following the lab's cards; a
// tour that cannot do a step, on a damaged module file, says so.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <set>
#include <utility>
#include <vector>

#include "Engine/Core/LittleEndian.h"
#include "Engine/Core/ResFileFormat.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Foundation/DataWriter.h"
#include "Visual/Base/EIdler.h"
#include "Visual/Base/VisualClock.h"
#include "Platform/AudioStepped.h"
#include "Platform/EventLoop.h"
#include "Platform/Input.h"
#include "Platform/VirtualKeys.h"
#include "Ruvuzivi/Parts/CircuitLabPort.h"
#include "Ruvuzivi/Parts/CircuitPartInventory.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Parts/Records/PartRecords.h"
#include "Ruvuzivi/Workbench/BoardCommandButtons.h"
#include "Ruvuzivi/Workbench/CircuitBoard.h"
#include "Ruvuzivi/Workbench/CircuitBuilder.h"
#include "Ruvuzivi/Workbench/CircuitEditTour.h"
#include "Ruvuzivi/Workbench/ElectricityModule.h"
#include "Ruvuzivi/Workbench/LabCards.h"
#include "Ruvuzivi/Workbench/TourButton.h"
#include "Support/TempFolder.h"
#include "Visual/EGraphicText.h"
#include "Visual/EHelpMessageDisplay.h"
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

    std::vector<uint8_t> Record()
    {
        std::unique_ptr<DataWriter> state;
        board->SaveState(state);
        return std::vector<uint8_t>(state->Data(), state->Data() + state->Size());
    }
    std::string HelpLine()
    {
        EGraphicText* item = GetHelpMessageItem();
        return item ? std::string(item->GetText().GetChars(), item->GetText().GetLength()) : std::string();
    }
    // The Ideas button until the nth idea is on the board.
    void OpenIdea(int16_t n)
    {
        IdeasButton* ideas = lab->GetIdeasButton();
        for (size_t i = 0; i <= ideas->GetIdeas().size() && ideas->GetIndex() != n - 1; ++i)
            Click(ideas->GetCenter());
        ASSERT_EQ(ideas->GetIndex(), n - 1);
    }
    // The Tour button, and a press of the real mouse a little into the step.
    void RunTourUntil(int16_t stopStep)
    {
        HandWatcher watcher(display, window, stopStep);
        CircuitEditTour::SetObserver(&watcher);
        Click(lab->GetTourButton()->GetCenter());
        CircuitEditTour::SetObserver(nullptr);
        Tick(5);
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

// The tour ends on the child's idea: its help line says again what the
// idea's "Click!" card asks and the hand is picked, as when the idea was
// opened (the tour worked the lab in other modes and said nothing of the
// idea); and the bin shows what the child had scrolled it to, though the
// tour took its parts from other places of it.
TEST_F(LabTourProgram, TheTourEndsWithTheCardsWordsTheHandAndTheBinAsTheChildLeftThem)
{
    ASSERT_NO_FATAL_FAILURE(OpenIdea(4));
    ASSERT_EQ(HelpLine(), "Click the switch with the hand.");
    ASSERT_EQ(GetEditMode(), kEditModeOperate);
    const std::vector<uint8_t> record = Record();

    // The child shows the bulbs and scrolls on, with the bin's down arrow.
    CircuitPartInventory* bin = lab->GetBuilder()->GetInventory();
    ASSERT_NE(bin, nullptr);
    constexpr int16_t kLights = 2;
    bin->GetCategoryButtons().Select(kLights, 1);
    ASSERT_EQ(bin->GetActiveCategory(), kLights);
    const InventoryItemSupply* first = bin->GetCursorSupply();
    ASSERT_TRUE(bin->CanScrollDown());
    Click(bin->GetDownButton().GetCenter());
    Tick(30);
    const InventoryItemSupply* top = bin->GetCursorSupply();
    ASSERT_NE(top, nullptr);
    ASSERT_NE(top, first) << "the bin scrolled";
    const CRect16 topPlace = top->GetRect();

    for (const int16_t stop : {int16_t{3}, int16_t{6}}) {
        SCOPED_TRACE(testing::Message() << "stopped in step " << stop);
        ASSERT_NO_FATAL_FAILURE(RunTourUntil(stop));
        ASSERT_EQ(CircuitEditTour::LastStepReached(), stop);
        ASSERT_EQ(dynamic_cast<CircuitEditTour*>(lab->GetTopDirector()), nullptr);
        EXPECT_EQ(Record(), record);
        EXPECT_EQ(HelpLine(), "Click the switch with the hand.");
        EXPECT_EQ(GetEditMode(), kEditModeOperate);
        EXPECT_EQ(bin->GetActiveCategory(), kLights);
        EXPECT_EQ(bin->GetCursorSupply(), top);
        EXPECT_EQ(top->GetRect(), topPlace);
        EXPECT_TRUE(shown.empty()) << shown.front();
    }
}

// The lab's module file damaged: the small bulb the tour starts with has
// no definition any more, so the bin has none. The tour cannot do its
// first step; it says so in words once the child's board is back.
class LabTourDamaged : public LabTourProgram {
protected:
    LabTourDamaged()
    {
        for (const auto& item : std::filesystem::directory_iterator(ZARAVI_TEST_DATA_DIR))
            if (item.is_regular_file())
                std::filesystem::copy_file(item.path(), content / item.path().filename());
        EXPECT_TRUE(MoveTourBulbDefinition());
        engine.SetLocalResourceFolder(content.Path().string() + "/");
    }
    // The id of the small bulb's definition (LIT 324 of module 2) changed
    // to one that nothing names, in the copy of Zaravi2.res; the
    // directory keeps its order.
    bool MoveTourBulbDefinition()
    {
        const std::filesystem::path file = content / "Zaravi2.res";
        std::vector<uint8_t> bytes;
        {
            std::ifstream in(file, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        if (bytes.size() < resfile::kHeaderSize)
            return false;
        const resfile::SHeader header = resfile::DecodeHeader(bytes.data());
        bool moved = false;
        for (size_t at = header.directoryOffset; at + resfile::kEntrySize <= bytes.size(); at += resfile::kEntrySize) {
            const resfile::SEntry e = resfile::DecodeEntry(bytes.data() + at);
            if (e.tag == partrec::PartCodeTag(partrec::code::kLIT) && e.id == 2324) {
                littleendian::Put16(bytes.data() + at + 4, 2323);
                moved = true;
            }
        }
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return moved;
    }
    testsupport::TempFolder content;
};

TEST_F(LabTourDamaged, ATourThatCannotDoAStepSaysSoAndPutsTheLabBack)
{
    ASSERT_NO_FATAL_FAILURE(OpenIdea(1));
    const std::vector<uint8_t> record = Record();
    shown.clear();
    Click(lab->GetTourButton()->GetCenter());
    Tick(5);
    EXPECT_EQ(CircuitEditTour::LastStepReached(), 1);
    EXPECT_FALSE(CircuitEditTour::LastRanToEnd());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front(), "The tour cannot go on: something it needs is missing from the lab.");
    EXPECT_EQ(dynamic_cast<CircuitEditTour*>(lab->GetTopDirector()), nullptr);
    EXPECT_FALSE(ECursorManager::Instance()->IsSpriteMode());
    EXPECT_EQ(Record(), record);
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
