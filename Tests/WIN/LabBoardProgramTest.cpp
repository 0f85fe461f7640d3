// SPDX-License-Identifier: GPL-3.0-or-later
// The lab in the whole program, played as a child plays it: the board and
// the palette in the first frame, a cell carried from the bin onto the
// board, the modes, the symbols, the help without bubbles, and Stop. The
// pointer is scripted per tick of the lab.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include "Engine/Core/AppPrefsBlock.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/CCursors.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/SpriteCalls.h"
#include "Platform/Cursor.h"
#include "Platform/VirtualKeys.h"
#include "Ruvuzivi/Parts/CircuitBinPart.h"
#include "Ruvuzivi/Parts/CircuitBoardPart.h"
#include "Ruvuzivi/Parts/CircuitLabPort.h"
#include "Ruvuzivi/Parts/CircuitPartInventory.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Parts/Connector.h"
#include "Ruvuzivi/Parts/Records/PartRecords.h"
#include "Ruvuzivi/Workbench/CircuitBoard.h"
#include "Ruvuzivi/Workbench/CircuitBuilder.h"
#include "Ruvuzivi/Workbench/CircuitPartEditModeButtonGroup.h"
#include "Ruvuzivi/Workbench/ConnectorLayer.h"
#include "Ruvuzivi/Workbench/ElectricityModule.h"
#include "Ruvuzivi/Workbench/ShowRealSchematicToggleButton.h"
#include "Ruvuzivi/Workbench/StopButton.h"
#include "Visual/Base/EIdler.h"
#include "Visual/Base/VisualClock.h"
#include "Visual/ECursorManager.h"
#include "Visual/EGraphicText.h"
#include "Visual/EHelpMessageDisplay.h"
#include "Visual/OvMouseOverHelp.h"
#include "WIN/CTlxApp.h"
#include "WholeProgram.h"

namespace {

// One tick of the scripted pointer: where it is, whether the button is
// down, and what the test looks at then.
struct SStep {
    CPoint16 at;
    bool down;
    // Empty for a step that only moves the pointer or sets the button. The function runs after
    // both have been set, so it sees the state of its own step.
    std::function<void()> check;
};

// Takes the next step at every tick of the lab's idle list, which the
// modal loops (the drag, the button presses) run too.
class PointerScript : public EIdler {
public:
    // The idler starts itself on construction, so a script must not be made before there is a
    // running lab whose ticks it is meant to follow.
    PointerScript() : EIdler(nullptr) { Start(1, IdleTickCount()); }
    int16_t Tick() override
    {
        // With no steps left the pointer and the button stay as the last step set them. A test can
        // therefore wait longer than its script lasts.
        if (steps.empty())
            return 0;
        // The step is copied and taken off the queue before its check runs. A check that runs
        // further ticks, or changes the queue, can then neither repeat this step nor destroy the
        // function being executed.
        SStep step = steps.front();
        steps.pop_front();
        platform::SetMousePosition(step.at.x, step.at.y);
        platform::SetKeyDown(platform::kVkLButton, step.down);
        if (step.check)
            step.check();
        return 0;
    }
    std::deque<SStep> steps;
};

uint8_t PixelOf(int16_t picture, int x, int y)
{
    // The bits may be read only between the lock and the release, so the value is copied out
    // first. A row is stepped by its row bytes, which need not equal the picture's width.
    LockSprite(picture);
    const uint8_t value = GetSpriteBits(picture)[static_cast<size_t>(y) * GetSpriteRowBytes(picture) + x];
    ReleaseSpriteBits(picture);
    UnlockSprite(picture);
    return value;
}

CPoint16 SizeOf(int16_t picture)
{
    int16_t w = 0, h = 0;
    GetSpriteSize(picture, &w, &h);
    return CPoint16(w, h);
}

class LabBoardProgram : public wintest::WholeProgram {
protected:
    void Start(int16_t mouseOverHelp = 1)
    {
        SetPartSoundRecorder([this](int16_t id) { sounds.push_back(id); });
        engine.SafeInit();
        // A fatal assertion here returns from Start alone. That is why the tests call it inside
        // ASSERT_NO_FATAL_FAILURE: otherwise they would go on with pointers that are still null.
        ASSERT_TRUE(engine.IsInitComplete());
        // The setting as the user's preference file keeps it, which the lab's
        // entry reads.
        engine.GetAppPrefsBlock(nullptr)->mouseOverHelp = mouseOverHelp;
        ASSERT_EQ(engine.GetUserPrefs().Save(), 1);
        engine.SafePaint();
        ASSERT_EQ(engine.GetCurrentModule(), 2);
        display = dynamic_cast<CDisplayEngine*>(&engine.GetDisplay());
        ASSERT_NE(display, nullptr);
        lab = ElectricityModule::GetInstance();
        ASSERT_NE(lab, nullptr);
        builder = lab->GetBuilder();
        board = builder->GetCurrentBoardOrNull();
        ASSERT_NE(board, nullptr);
        // Made last, once the lab is known to be the current module.
        script = std::make_unique<PointerScript>();
    }
    void TearDown() override
    {
        // The script goes while the program it ticks in still stands. The recorder goes too,
        // because it holds this fixture's address and would otherwise be left pointing at a
        // destroyed object.
        script.reset();
        SetPartSoundRecorder(nullptr);
        wintest::WholeProgram::TearDown();
    }
    // The steps of a press: down at the point, then each step held for
    // `hold` ticks; the click reaches the program as the shell hands it on.
    void Press(CPoint16 at, std::vector<SStep> then, int hold = 3)
    {
        // Steps that an earlier press left unused must not steer this one.
        script->steps.clear();
        // Each step becomes `hold` ticks, and its check goes with the last of them, so the program
        // has had time to react. With hold 3, one step gives two plain ticks and then one with the
        // check; three steps give nine ticks.
        for (const SStep& s : then)
            for (int i = 0; i < hold; ++i)
                script->steps.push_back(i == hold - 1 ? s : SStep{s.at, s.down, nullptr});
        // Pointer and button are set before the call, because code that handles the press may ask
        // the platform for their state before the script's first tick.
        platform::SetMousePosition(at.x, at.y);
        platform::SetKeyDown(platform::kVkLButton, true);
        // A drag or a button press runs its modal loop inside this call, and the script moves and
        // releases the pointer from there. The result can be examined once the call has returned.
        engine.SafeMouseDownAt(at);
        // Releases the button even when the script never came to a step that does so.
        platform::SetKeyDown(platform::kVkLButton, false);
        Wait(2);
        engine.SafePaint();
    }
    void Click(CPoint16 at) { Press(at, {{at, false, nullptr}}); }
    // Pixels of the picture that differ from the work page where it lies.
    int DifferingPixels(int16_t picture, CPoint16 at)
    {
        const CPoint16 size = SizeOf(picture);
        int differ = 0;
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                // Pixels of value 0 are skipped, so a picture with holes can be compared with
                // whatever shows through them. A picture of size 0 by 0 gives 0.
                const uint8_t p = PixelOf(picture, x, y);
                if (p && display->GetWorkPage().GetPixelXY(at.x + x, at.y + y) != p)
                    ++differ;
            }
        return differ;
    }
    bool LayerShows(CircuitBoardPosition hole, int16_t marker)
    {
        const int16_t layer = board->GetConnectorLayer()->GetResourceId();
        const CRect16 frame = board->GetFrameRect();
        // HoleToPoint answers in the coordinates of the frame, while the layer's picture starts at
        // its own 0, 0. With the frame at (168, 3), a hole at (200, 50) lies at (32, 47) in the
        // layer, before the image offset is added.
        const CPoint16 at = board->HoleToPoint(hole) + kHoleImageOffset - CPoint16(frame.left, frame.top);
        const CPoint16 size = SizeOf(marker);
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                if (PixelOf(layer, at.x + x, at.y + y) != PixelOf(marker, x, y))
                    return false;
        return true;
    }
    std::string HelpLine()
    {
        EGraphicText* item = GetHelpMessageItem();
        // The length is passed along, so the string does not depend on a terminating zero. A
        // missing help item reads as an empty line.
        return item ? std::string(item->GetText().GetChars(), item->GetText().GetLength()) : std::string();
    }

    // These four point at objects the program owns. Start fills them and the fixture never deletes
    // them.
    CDisplayEngine* display = nullptr;
    ElectricityModule* lab = nullptr;
    CircuitBuilder* builder = nullptr;
    CircuitBoard* board = nullptr;
    std::unique_ptr<PointerScript> script;
    std::vector<int16_t> sounds;
};

TEST_F(LabBoardProgram, TheFirstFrameShowsTheBoardAndThePalette)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(board->GetFrameRect(), CRect16(168, 3, 168 + 450, 3 + 349));
    EXPECT_EQ(DifferingPixels(kBoardRealPicture, CPoint16(168, 3)), 0);
    // The palette's picture shows round its buttons, which show their up
    // and (move) down looks.
    CircuitPartEditModeButtonGroup* palette = builder->GetEditModeGroup();
    EXPECT_EQ(palette->GetPalettePosition(), kPaletteHome);
    EXPECT_TRUE(palette->GetPalette().IsVisible());
    for (int16_t mode = 0; mode < 4; ++mode)
        EXPECT_TRUE(palette->GetModeButton(mode)->IsVisible()) << mode;
    const COffScreen& page = display->GetWorkPage();
    const CPoint16 size = SizeOf(kPalettePicture);
    ASSERT_GT(size.x, 0);
    int shown = 0, differ = 0;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const CPoint16 at(kPaletteHome.x + x, kPaletteHome.y + y);
            // The buttons draw their own looks over the palette, so any pixel inside one of the
            // four button frames is left out of the comparison.
            bool underButton = false;
            for (int16_t mode = 0; mode < 4; ++mode)
                underButton = underButton || palette->GetModeButton(mode)->GetFrameRect().Contains(at);
            const uint8_t p = PixelOf(kPalettePicture, x, y);
            if (!p || underButton)
                continue;
            ++shown;
            differ += page.GetPixelXY(at.x, at.y) != p ? 1 : 0;
        }
    // Guards the next check against passing on nothing: more pixels must have been compared than
    // four full rows hold. A palette 100 wide would need over 400.
    EXPECT_GT(shown, size.x * 4);
    EXPECT_EQ(differ, 0);
    EXPECT_TRUE(palette->GetModeButton(kEditModeMove)->IsDown());
}

TEST_F(LabBoardProgram, ThePlainAndBusyPointersStayTheLabsOwn)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // The lab's cursor manager shows cursor 0: the lab's arrow, not the
    // system's, and the busy pointer is the lab's too.
    const CCursors& cursors = display->GetCursors();
    // Must hold before the comparisons below, since two null cursors would also be equal.
    ASSERT_NE(cursors.GetArrow(), nullptr);
    EXPECT_NE(cursors.GetWatch(), nullptr);
    EXPECT_EQ(platform::CurrentColorCursor(), cursors.GetArrow());
    // Switching away and back shows that changing the cursor does not cost the display its arrow
    // or its watch.
    ECursorManager::SetCurrentCursor(kCursorFreeHole);
    EXPECT_NE(platform::CurrentColorCursor(), nullptr);
    ECursorManager::SetCurrentCursor(0);
    EXPECT_NE(cursors.GetArrow(), nullptr);
    EXPECT_EQ(platform::CurrentColorCursor(), cursors.GetArrow());
    EXPECT_NE(cursors.GetWatch(), nullptr);
}

TEST_F(LabBoardProgram, ACellCarriedFromTheBinLightsItsHolesAndSettlesOnThem)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CircuitPartSupply* cells = builder->GetInventory()->FindSupply({partrec::code::kBTY, 1}, 0);
    ASSERT_NE(cells, nullptr);
    const int16_t quantity = cells->GetQuantity();
    CircuitBinPart* cell = GetBinPart(cells->GetTopItem());
    ASSERT_NE(cell, nullptr);
    const CPoint16 grip = cell->GetCenter();
    const CircuitBoardPosition target{6, 10};
    // The pointer travels exactly as far as the first connector must. With the hole at (300, 100),
    // the connector at (40, 200) and the grip at (60, 210), the move is (260, -100) and the end is
    // (320, 110).
    const CPoint16 to = grip + (board->HoleToPoint(target) - cell->FirstConnector()->GetBoardPoint());
    // A stop halfway makes the drag pass through a point between bin and board instead of jumping
    // to its end.
    const CPoint16 half((grip.x + to.x) / 2, (grip.y + to.y) / 2);
    std::vector<CircuitBoardPosition> legs;
    bool litWhileCarried = false;
    // Three steps of three ticks each: the check falls on the sixth tick, when the pointer has
    // been over the target for two ticks already and the button is still down.
    Press(grip, {{half, true, nullptr},
                 {to, true,
                  [&] {
                      for (Connector* leg : cell->ConnectorList())
                          legs.push_back(leg->GetPendingHole());
                      // Without this start value, a cell with no connectors would pass the loop
                      // below unexamined.
                      litWhileCarried = !legs.empty();
                      for (CircuitBoardPosition hole : legs)
                          litWhileCarried = litWhileCarried && board->IsHoleMarked(hole) &&
                                            LayerShows(hole, kHoleMarkedImage);
                  }},
                 {to, false, nullptr}});
    EXPECT_TRUE(litWhileCarried) << "44 under every leg while it is carried";
    ASSERT_TRUE(cell->IsOnBoard());
    EXPECT_EQ(cell->FirstConnector()->GetHolePosition(), target);
    for (Connector* leg : cell->ConnectorList())
        EXPECT_TRUE(LayerShows(leg->GetHolePosition(), kHoleConnectedImage));
    EXPECT_EQ(sounds.back(), kSoundPlace);
    EXPECT_EQ(cells->GetQuantity(), quantity - 1);
    // The pointers are compared, so the part on the board must be the very object taken from the
    // bin, not a copy.
    EXPECT_EQ(board->GetParts().front(), cell);
    EXPECT_TRUE(legs.size() == 2);
}

TEST_F(LabBoardProgram, TheModeButtonsTurnUseAndRemove)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CircuitPartEditModeButtonGroup* palette = builder->GetEditModeGroup();
    // Delete has to come last, because the second half of the test clicks a part in the mode this
    // loop leaves behind.
    for (int16_t mode : {kEditModeRotate, kEditModeOperate, kEditModeDelete}) {
        EFilmStripUpDownButton* button = palette->GetModeButton(mode);
        Click(button->GetCenter());
        EXPECT_EQ(GetEditMode(), mode);
        EXPECT_TRUE(button->IsDown());
        EXPECT_FALSE(palette->GetModeButton(kEditModeMove)->IsDown());
    }
    // In delete mode a cell put on the board goes back to the bin.
    CircuitPartSupply* cells = builder->GetInventory()->FindSupply({partrec::code::kBTY, 1}, 0);
    ASSERT_NE(cells, nullptr);
    const int16_t quantity = cells->GetQuantity();
    // A supply of the test's own, apart from the bin's, so removing its part must leave the bin's
    // count as it was read above.
    std::unique_ptr<CircuitPartSupply> supply(CreateSupply({partrec::code::kBTY, 1, 1}, 0));
    const partrec::SConnectorEntry& leg = supply->GetAppearance().connectors.front();
    // The connector's offset within the part is subtracted, which puts that connector, not the
    // part's corner, on hole 9, 9.
    CircuitBinPart* loose = supply->CreatePartAt(board->GetLayer(kBoardLayerParts),
                                                 board->HoleToPoint({9, 9}) - CPoint16(leg.x, leg.y), 0);
    ASSERT_TRUE(loose->PrepareDrop(board) && loose->SetOnBoard(1));
    // The click is expected to delete the part, so `loose` must not be used afterwards. The weak
    // reference can still be asked.
    const EWeakRef<EAnimation> held(loose);
    Click(loose->GetCenter());
    EXPECT_EQ(held.Get(), nullptr) << "a part without a bin is deleted";
    EXPECT_TRUE(board->GetParts().empty());
    EXPECT_EQ(board->FindHoleNode({9, 9}), nullptr);
    EXPECT_EQ(cells->GetQuantity(), quantity);
}

TEST_F(LabBoardProgram, RealOrSchematicTurnsBoardAndBinIntoSymbols)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ShowRealSchematicToggleButton* view = builder->GetViewButton();
    Click(view->GetCenter());
    EXPECT_TRUE(builder->IsSchematic());
    EXPECT_EQ(view->GetStateRow(), 1);
    EXPECT_EQ(board->GetBackgroundResource(), kBoardSchematicPicture);
    EXPECT_EQ(DifferingPixels(kBoardSchematicPicture, CPoint16(168, 3)), 0);
    CircuitPartSupply* cells = builder->GetInventory()->FindSupply({partrec::code::kBTY, 1}, 0);
    ASSERT_NE(cells, nullptr);
    CircuitBinPart* cell = GetBinPart(cells->GetTopItem());
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->IsSchematicShown()) << "the bin shows the symbol";
    // And back.
    Click(view->GetCenter());
    EXPECT_FALSE(builder->IsSchematic());
    EXPECT_EQ(DifferingPixels(kBoardRealPicture, CPoint16(168, 3)), 0);
}

// The pointer rests on a cell in the bin: the help line names it; then on
// a mode button, whose bubble shows only when the setting allows.
class LabHelpSetting : public LabBoardProgram, public ::testing::WithParamInterface<int16_t> {};

TEST_P(LabHelpSetting, TheHelpLineTellsWhatIsUnderThePointerBubblesOnlyWhenAllowed)
{
    const int16_t setting = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start(setting));
    EXPECT_EQ(lab->GetMouseOverHelp() != nullptr, setting != 0);
    CircuitBinPart* cell = GetBinPart(builder->GetInventory()->FindSupply({partrec::code::kBTY, 1}, 0)->GetTopItem());
    ASSERT_NE(cell, nullptr);
    const CPoint16 over = cell->GetCenter();
    // Ninety ticks of rest, with a wait of a hundred, so the script runs out before the help line
    // is read.
    for (int i = 0; i < 90; ++i)
        script->steps.push_back({over, false, nullptr});
    Wait(100);
    EXPECT_FALSE(HelpLine().empty());
    // The bubbles tell what the buttons do: the pointer rests on one.
    const CPoint16 button = builder->GetEditModeGroup()->GetModeButton(kEditModeRotate)->GetCenter();
    for (int i = 0; i < 150; ++i)
        script->steps.push_back({button, false, nullptr});
    Wait(160);
    OvMouseOverHelp* bubbles = lab->GetMouseOverHelp();
    // With setting 0 there is no bubble object at all, so the chain stops at the null pointer and
    // gives false, as expected.
    EXPECT_EQ(bubbles && bubbles->GetBubble() && bubbles->GetBubble()->IsVisible(), setting != 0);
}

INSTANTIATE_TEST_SUITE_P(Settings, LabHelpSetting, ::testing::Values(int16_t{0}, int16_t{1}));

// The whole program from the shell's start to its end: Stop says goodbye
// and the lab ends, with status 0.
class StopProgram : public COrvanApp {
public:
    ModuleJumpTable* ApplicationJumpTable(unsigned module) override
    {
        if (module != 2)
            return COrvanApp::ApplicationJumpTable(module);
        // The lab's table is copied and only its create entry replaced, so everything else runs as
        // in the real program. The qualified call reaches the base class instead of this override.
        mLab = *COrvanApp::ApplicationJumpTable(2);
        mLab.create = [] {
            // The lab must exist before the script is made and the Stop button is asked for its
            // place.
            CreateElectricityModule();
            gScript = std::make_unique<PointerScript>();
            StopButton* stop = ElectricityModule::GetInstance()->GetStopButton();
            const CPoint16 at = stop->GetCenter();
            // A little while after the start, a press on Stop.
            for (int i = 0; i < 20; ++i)
                gScript->steps.push_back({at, false, nullptr});
            // The twenty-first tick puts a press and a release into the platform's input, so the
            // click takes the way of a real one and not the direct call that Press uses.
            gScript->steps.push_back({at, false, [at] {
                                          platform::InjectLeftButton(at.x, at.y, true);
                                          platform::InjectLeftButton(at.x, at.y, false);
                                      }});
            // Should the lab still run long after, the test ends it.
            for (int i = 0; i < 600; ++i)
                gScript->steps.push_back({at, false, nullptr});
            // Tick 622, that is 20 + 1 + 600 + 1. Without this close, a Stop that failed would
            // leave RunProgram running and the test would hang instead of failing.
            gScript->steps.push_back({at, false, [] {
                                          gStillRunning = true;
                                          platform::InjectClose();
                                      }});
        };
        return &mLab;
    }
    // Static, because the create function above captures nothing and so cannot reach the object.
    static inline std::unique_ptr<PointerScript> gScript;
    static inline bool gStillRunning = false;

private:
    // A member, because ApplicationJumpTable returns its address and the caller uses it after the
    // call.
    ModuleJumpTable mLab;
};

TEST(LabStopProgram, StopEndsTheLabWithStatusZero)
{
    // This test has no fixture, so it clears by itself whatever events, keys and quit request
    // earlier tests left in the platform.
    platform::ClearEvents();
    platform::ReleaseAllKeys();
    platform::SetQuitPending(false);
    platform::SetCommandLine("/LM");
    ResetHomeModule();
    testsupport::ScopedUserFolders folders;
    platform::SteppedClock clock{5000};
    platform::ScopedClock scopedClock{clock};
    std::vector<std::string> shown;
    // Every message box is noted and answered at once, so none can hold up the run. The handler
    // refers to the local list, which is why the old one is put back before the test ends.
    const platform::MessageBoxHandler old = platform::SetMessageBoxHandler([&](const platform::MessageRequest& r) {
        shown.push_back(r.text);
        return platform::MessageAnswer::Cancel;
    });
    // Not 0, so the status expected below can only come from RunProgram.
    int status = -1;
    std::ostringstream errors;
    {
        // The shell is declared first and so outlives the program, which is destroyed before it.
        CTlxApp shell;
        StopProgram program;
        program.SetLocalResourceFolder(ZARAVI_TEST_DATA_DIR "/");
        status = RunProgram(shell, errors);
        // The script is static and would otherwise live on past the program, so it is dropped
        // before Exit.
        StopProgram::gScript.reset();
        program.Exit();
    }
    EXPECT_FALSE(StopProgram::gStillRunning) << "Stop did not end the lab";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(errors.str(), "");
    EXPECT_TRUE(shown.empty());
    platform::SetMessageBoxHandler(old);
    platform::SetCommandLine("");
    platform::ClearEvents();
}

} // namespace
