// SPDX-License-Identifier: GPL-3.0-or-later
// The lab's builder and its edit-mode palette: the view switch, the tools
// that live only while a board is open, the modes and the palette's drag.
#include <gtest/gtest.h>

#include "LabEngine.h"
#include "Ruvuzivi/Parts/CircuitLabPort.h"
#include "Ruvuzivi/Parts/CircuitPartInventory.h"
#include "Ruvuzivi/Workbench/CircuitDataAcquirer.h"
#include "Ruvuzivi/Workbench/CircuitDataAcquirerInventory.h"
#include "Ruvuzivi/Workbench/CircuitExploration.h"
#include "Ruvuzivi/Workbench/CircuitMultiTester.h"
#include "Ruvuzivi/Workbench/CircuitPartEditModeButtonGroup.h"
#include "Ruvuzivi/Workbench/ShowRealSchematicToggleButton.h"
#include "Support/TestBoard.h"

namespace {

using LabBuilder = wbtest::LabEngine;

TEST_F(LabBuilder, TheLabStartsWithAnOpenRealBoardInMoveMode)
{
    EXPECT_EQ(CircuitBuilder::GetInstance(), builder);
    EXPECT_EQ(GetCurrentBoard(), board);
    EXPECT_TRUE(board->IsOpen());
    EXPECT_TRUE(board->IsShown());
    EXPECT_FALSE(builder->IsSchematic());
    EXPECT_EQ(board->GetBackgroundResource(), kBoardRealPicture);
    // One board exists, so one span of layers is used up and the next board would start right
    // after it.
    EXPECT_EQ(builder->GetNextBoardLayer(), kFirstBoardLayer + kBoardLayerSpan);
    EXPECT_EQ(GetEditMode(), kEditModeMove);
    EXPECT_TRUE(builder->AreToolsEnabled());
    EXPECT_TRUE(builder->GetEditModeGroup()->GetPalette().IsVisible());
    EXPECT_FALSE(builder->GetViewButton()->IsDisabled());
    EXPECT_GT(builder->GetInventory()->GetCategoryButtons().GetCount(), 0);
}

TEST_F(LabBuilder, ShowSchematicTwiceDoesTheWorkOnce)
{
    ShowRealSchematicToggleButton* button = builder->GetViewButton();
    builder->ShowSchematic();
    EXPECT_TRUE(builder->IsSchematic());
    EXPECT_TRUE(board->IsSchematic());
    EXPECT_EQ(board->GetBackgroundResource(), kBoardSchematicPicture);
    EXPECT_EQ(builder->GetInventory()->GetSchematicFlag(), 1);
    EXPECT_EQ(button->GetStateRow(), 1);
    // Starts at a value that is no expected help index, so the check needs GetHelpIndex to fill it
    // in. The help names the view a click would lead to, not the one on show.
    int16_t help = -1;
    button->GetHelpIndex(help);
    EXPECT_EQ(help, kHelpShowReal);
    // The second time nothing is switched: a row put back by hand stays.
    button->SetStateRow(0, 0);
    builder->ShowSchematic();
    // Had the second call done the work again, the row would be back at 1.
    EXPECT_EQ(button->GetStateRow(), 0);
    builder->ShowReal();
    EXPECT_FALSE(board->IsSchematic());
    EXPECT_EQ(board->GetBackgroundResource(), kBoardRealPicture);
    button->GetHelpIndex(help);
    EXPECT_EQ(help, kHelpShowSchematic);
}

// Closing the board hides the palette and its buttons but only disables the view button, and
// opening brings them all back. The view button needs two things at once: an open board and a
// toggle that is allowed.
TEST_F(LabBuilder, TheToolsLiveOnlyOnceAnOpenBoardHasSlid)
{
    CircuitPartEditModeButtonGroup* palette = builder->GetEditModeGroup();
    board->Close(ScrollScreen::kWholeDistance, 0);
    EXPECT_FALSE(builder->AreToolsEnabled());
    EXPECT_FALSE(palette->GetPalette().IsVisible());
    EXPECT_FALSE(palette->GetModeButton(kEditModeMove)->IsVisible());
    EXPECT_TRUE(builder->GetViewButton()->IsDisabled());
    board->Open(ScrollScreen::kWholeDistance, 0);
    EXPECT_TRUE(builder->AreToolsEnabled());
    EXPECT_TRUE(palette->GetPalette().IsVisible());
    EXPECT_TRUE(palette->GetModeButton(kEditModeRotate)->IsVisible());
    EXPECT_FALSE(builder->GetViewButton()->IsDisabled());
    // With the view toggle not allowed, an open board leaves the button dead.
    builder->SetViewToggleAllowed(0);
    // The setting acts at once on an open board, and the slide out and in below must not bring the
    // button back to life.
    EXPECT_TRUE(builder->GetViewButton()->IsDisabled());
    board->Close(ScrollScreen::kWholeDistance, 0);
    board->Open(ScrollScreen::kWholeDistance, 0);
    EXPECT_TRUE(builder->GetViewButton()->IsDisabled());
    // Allowing the toggle again also acts at once, without another slide.
    builder->SetViewToggleAllowed(1);
    EXPECT_FALSE(builder->GetViewButton()->IsDisabled());
}

TEST_F(LabBuilder, ClickingTheModeThatIsDownChangesNothing)
{
    CircuitPartEditModeButtonGroup* palette = builder->GetEditModeGroup();
    // The lab starts in move mode, so this order makes each first click a real change of mode, the
    // last one back to move included.
    for (int16_t mode : {kEditModeRotate, kEditModeOperate, kEditModeDelete, kEditModeMove}) {
        EFilmStripUpDownButton* button = palette->GetModeButton(mode);
        ASSERT_NE(button, nullptr);
        const CPoint16 at = button->GetCenter();
        // The button is let go at the point where it was pressed: a plain click without a drag.
        PressAt(at, {{at.x, at.y, false}});
        EXPECT_EQ(ClickItem(button, at), 1) << mode;
        EXPECT_EQ(GetEditMode(), mode);
        EXPECT_TRUE(button->IsDown());
        // Again on the button that is down: nothing changes.
        PressAt(at, {{at.x, at.y, false}});
        ClickItem(button, at);
        EXPECT_EQ(GetEditMode(), mode);
        EXPECT_TRUE(button->IsDown());
    }
    // The free-build director's and the bin's mode setting, twice.
    SetEditMode(kEditModeDelete);
    SetEditMode(kEditModeDelete);
    EXPECT_EQ(GetEditMode(), kEditModeDelete);
    EXPECT_TRUE(palette->GetModeButton(kEditModeDelete)->IsDown());
    // One mode button is down at a time, so setting delete must have raised the move button that
    // the loop left down.
    EXPECT_FALSE(palette->GetModeButton(kEditModeMove)->IsDown());
}

TEST_F(LabBuilder, ThePaletteDraggedToAnEdgeStaysInsideWithItsButtons)
{
    CircuitPartEditModeButtonGroup* group = builder->GetEditModeGroup();
    CircuitPartEditModeButtonPalette& palette = group->GetPalette();
    const CRect16 frame = palette.GetFrameRect();
    ASSERT_FALSE(frame.IsEmpty());
    // Measures where the four buttons lie relative to the palette. The result must stay the same
    // wherever the palette goes, which shows that the buttons moved by the same distance, also
    // when an edge stopped the drag short.
    auto offsets = [&] {
        std::vector<CPoint16> out;
        for (int16_t mode = 0; mode < 4; ++mode)
            out.push_back(group->GetModeButton(mode)->GetLocation() - palette.GetLocation());
        return out;
    };
    const std::vector<CPoint16> before = offsets();
    EXPECT_EQ(before[0], CPoint16(3, 8));
    EXPECT_EQ(before[3], CPoint16(75, 8));
    struct Case {
        const char* what;
        CPoint16 pointer;
    } cases[] = {{"top left", {-200, -200}}, {"bottom right", {900, 900}}, {"into the board", {400, 200}}};
    // The palette is not put back between cases: each drag starts where the last one ended, so the
    // grip is worked out anew from its present place.
    for (const Case& c : cases) {
        // Held on the palette's frame beside the buttons.
        const CPoint16 grip(palette.GetLocation().x + 1, palette.GetLocation().y + 2);
        const CPoint16 half((grip.x + c.pointer.x) / 2, (grip.y + c.pointer.y) / 2);
        // The first two goals lie outside the screen. The pointer does go there, but the palette
        // must stop with its whole frame on the screen.
        PressAt(grip, {{half.x, half.y, true}, {c.pointer.x, c.pointer.y, true}, {c.pointer.x, c.pointer.y, false}});
        ClickItem(&palette, grip);
        const CRect16 now = palette.GetFrameRect();
        EXPECT_TRUE(kScreenRect.Contains(now)) << c.what;
        EXPECT_NE(now, frame) << c.what;
        EXPECT_EQ(offsets(), before) << c.what;
        // The group keeps the position as well, and it must be the place where the palette
        // stopped, not where the pointer went.
        EXPECT_EQ(group->GetPalettePosition(), palette.GetLocation()) << c.what;
    }
    group->ResetPalettePosition();
    EXPECT_EQ(palette.GetLocation(), kPaletteHome);
    EXPECT_EQ(offsets(), before);
}

// A lab board that counts the clears of its selection.
class CountingBoard : public CircuitBoard {
public:
    using CircuitBoard::CircuitBoard;
    // Only counts and does not pass the call on to CircuitBoard.
    void ClearSelection() override { ++clears; }
    int clears = 0;
};

TEST_F(LabBuilder, AnotherModeClearsTheBoardsSelectionTheSameOneDoesNot)
{
    // The selection hook is the board's own: a board of the lab made
    // current for the test.
    CircuitPartEditModeButtonGroup* palette = builder->GetEditModeGroup();
    // Takes the place of the lab's port for this test, so that GetCurrentBoard answers with the
    // counting board while the modes still go to the real palette group. Both pointers must be set
    // before the port is put in.
    struct Lab : CircuitLabPort {
        int16_t GetEditMode() override { return group->GetEditMode(); }
        void SetEditMode(int16_t mode) override { group->SetEditMode(mode); }
        CircuitBoardPort* GetCurrentBoard() override { return board; }
        CircuitPartEditModeButtonGroup* group = nullptr;
        CountingBoard* board = nullptr;
    } port;
    CountingBoard counting(builder, 1, CPoint16(168, 3), kBoardRealPicture, kBoardSchematicPicture, 700,
                           kBoardCellSize, kBoardHoleInset, 0, 0);
    port.group = palette;
    port.board = &counting;
    // The port is global and the new one is a local, so the old one is kept and put back at the
    // end. Otherwise later calls would reach a destroyed object.
    CircuitLabPort* old = GetCircuitLabPort();
    SetCircuitLabPort(&port);
    // Counted from here, so clears made before this point do not matter.
    const int before = counting.clears;
    palette->SetEditMode(kEditModeMove);
    EXPECT_EQ(counting.clears, before) << "the mode that is down";
    palette->SetEditMode(kEditModeRotate);
    EXPECT_EQ(counting.clears, before + 1);
    // A click on another mode's button does the same.
    EFilmStripUpDownButton* remove = palette->GetModeButton(kEditModeDelete);
    const CPoint16 at = remove->GetCenter();
    PressAt(at, {{at.x, at.y, false}});
    ClickItem(remove, at);
    EXPECT_EQ(palette->GetEditMode(), kEditModeDelete);
    EXPECT_EQ(counting.clears, before + 2);
    SetCircuitLabPort(old);
}

TEST_F(LabBuilder, ClearAllIsTheFreeBuildDirectorsCommand)
{
    testsupport::TestResistorPart part{100};
    ASSERT_TRUE(part.PlaceOn(board, {1, 1}, {1, 4}));
    lab->GetTopDirector()->Command(kCmdClearAll, 0);
    // The command may leave disposals waiting, and they are carried out before the board is
    // checked. The test part needs no SetOnBoard(0) of its own, as the clearing takes it off.
    GetCurrentModule()->RunDeferredDisposals();
    EXPECT_FALSE(part.IsOnBoard());
    EXPECT_TRUE(board->GetParts().empty());
}

// After Clear all the meter panel is as the lab starts: every channel on
// the function it started on, its buttons showing it.
TEST_F(LabBuilder, ClearAllPutsEveryMeterChannelBackOnItsFirstFunction)
{
    CircuitMultiTester* meters = builder->GetMeterPanel();
    ASSERT_NE(meters, nullptr);
    std::vector<int32_t> started;
    for (int16_t c = 0; c < kMeterChannels; ++c) {
        ASSERT_NE(meters->GetChannel(c)->GetCurrent(), nullptr);
        EXPECT_EQ(meters->GetChannel(c)->GetCurrentIndex(), 0);
        // The function's code is kept besides its index, so that the end of the test proves the
        // same function is back, not just some function at place 0.
        started.push_back(meters->GetChannel(c)->GetCurrent()->GetSignature().mCode);
        // The child picks other functions.
        CircuitDataAcquirer* other = meters->GetChannel(c)->GetAcquirer(c % 2 + 1);
        ASSERT_NE(other, nullptr);
        // c % 2 + 1 gives 1, 2, 1 and so on for channels 0, 1, 2, so function 0 is picked nowhere
        // and neighbouring channels differ.
        meters->SelectAcquirer(other);
        ASSERT_NE(meters->GetChannel(c)->GetCurrentIndex(), 0);
    }
    lab->GetTopDirector()->Command(kCmdClearAll, 0);
    GetCurrentModule()->RunDeferredDisposals();
    for (int16_t c = 0; c < kMeterChannels; ++c) {
        // Names the channel in the message when a check in this pass fails.
        SCOPED_TRACE(c);
        CircuitDataAcquirerInventory* channel = meters->GetChannel(c);
        EXPECT_EQ(channel->GetCurrentIndex(), 0);
        EXPECT_EQ(channel->GetCurrent()->GetSignature().mCode, started[static_cast<size_t>(c)]);
        // The buttons keep a selection of their own, which has to follow the channel back to 0.
        EXPECT_EQ(channel->GetButtons()->GetSelectedId(), 0);
    }
}

TEST_F(LabBuilder, WithoutABoardTheLabHasNoCurrentBoard)
{
    // From here on the fixture's board pointer leads to a deleted board, so the rest of the test
    // goes through the builder and the lab only.
    builder->DeleteAllBoards();
    EXPECT_EQ(builder->GetCurrentBoardOrNull(), nullptr);
    EXPECT_EQ(GetCurrentBoard(), nullptr);
    // With no board left, the layers are handed out from the start again.
    EXPECT_EQ(builder->GetNextBoardLayer(), kFirstBoardLayer);
    // Keys, clicks and mode changes find no board and touch none.
    EXPECT_EQ(lab->Key(8, 0), 0);
    EXPECT_EQ(lab->MouseClick(CPoint16(300, 200)), 1);
    SetEditMode(kEditModeRotate);
    // The edit mode belongs to the palette group, not to a board, so it can still be changed.
    EXPECT_EQ(GetEditMode(), kEditModeRotate);
    lab->GetTopDirector()->Command(kCmdClearAll, 0);
    builder->ShowSchematic();
    // The builder keeps the view itself, so switching works with no board there to redraw.
    EXPECT_TRUE(builder->IsSchematic());
}

} // namespace
