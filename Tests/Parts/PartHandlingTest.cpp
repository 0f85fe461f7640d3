// SPDX-License-Identifier: GPL-3.0-or-later
// Handling parts with the mouse: drops from the bin and across the board,
// clicks of the edit modes and their cursors, the terminal's reach,
// deletions after the event, turning about a leg, and Control-copies.
#include <gtest/gtest.h>

#include <algorithm>

#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "PartsEngine.h"
#include "Ruvuzivi/Parts/CircuitInventoryItem.h"
#include "Ruvuzivi/Parts/CircuitPartInventory.h"
#include "Ruvuzivi/Parts/Connector.h"
#include "Visual/InventoryItem.h"

namespace {

using partstest::gLab;

// Fixture that loads the bin and finds its pile of cells of variant 1. A test takes a part from
// the pile or puts one on the board with PlaceCell, sets up the pointer's moves with PressAndCarry
// or PressAt, and then delivers the click. The whole drag runs inside that click, so the moves
// must be set first, and hole, count, sounds and cursor can be checked as soon as it returns.
class PartHandling : public partstest::PartsBin {
protected:
    void SetUp() override
    {
        // A fatal failure inside the base SetUp returns only from that function. The macro carries
        // it up here, so that the next line does not use a bin that was not made.
        ASSERT_NO_FATAL_FAILURE(PartsBin::SetUp());
        ASSERT_TRUE(bin->LoadList(100, 1));
        cells = bin->FindSupply({partrec::code::kBTY, 1}, 0);
        ASSERT_NE(cells, nullptr);
        // Cleared last, so that the sound list a test expects begins with its own first sound,
        // whatever loading has added.
        sounds.clear();
    }
    // Asks the pile anew at each call, because its top part is replaced when one is carried off or
    // refused. A test that goes on with the same part keeps its own pointer.
    CircuitBinPart* TopCell() { return GetBinPart(cells->GetTopItem()); }
    // A cell of the bin placed on the board through lab data, its first leg
    // on the hole, counted against the bin.
    CircuitBinPart* PlaceCell(CircuitBoardPosition hole, int16_t angle = 0)
    {
        DataWriter writer;
        // The record's order is row, column, angle, selection. Selection 0 together with the
        // closing arguments 1 and 0 below is one of the combinations that lower the pile's count
        // by one.
        for (int16_t field : {hole.mRow, hole.mColumn, angle, int16_t{0}})
            writer.WriteValue<int16_t>(field);
        // The bytes were written in this machine's order just above, so the reader is told with 0
        // not to swap them.
        DataReader reader = DataReader::OverCopy(writer.Data(), writer.Size(), 0);
        return bin->CreatePartFromRecord(board.get(), &reader, {partrec::code::kBTY, 1}, 1, 0);
    }
    // To() subtracts this point from the hole's point, so a drag by that difference brings the
    // first leg onto the hole wherever the part was gripped. The difference holds only while the
    // part has not moved.
    CPoint16 LegPoint(CircuitBoardPart* part) { return part->FirstConnector()->GetBoardPoint(); }
    // The delta that carries the part's first leg onto the hole.
    CPoint16 To(CircuitBoardPart* part, CircuitBoardPosition hole) { return board->HoleToPoint(hole) - LegPoint(part); }
    // A point on the part's picture away from its legs.
    CPoint16 Grip(CircuitBoardPart* part) { return part->GetCenter(); }
    // Counts the command in everything the root has recorded so far. Nothing here empties that
    // list, so a test compares with its total and not with the effect of its last click.
    int Count1015() const
    {
        return static_cast<int>(std::count(gLab->root->commands.begin(), gLab->root->commands.end(),
                                           kCmdPartPlacedFromBin));
    }

    // Belongs to the bin and is not deleted here. SetUp ends with a fatal failure if the pile is
    // missing, so test bodies use it unchecked.
    CircuitPartSupply* cells = nullptr;
};

TEST_F(PartHandling, ACellFromTheBinLandsOnFreeHolesAndCountsAgainstTheBin)
{
    CircuitBinPart* part = TopCell();
    ASSERT_NE(part, nullptr);
    // Read before the drag, since a successful drop lowers the count by one.
    const int16_t before = cells->GetQuantity();
    PressAndCarry(Grip(part), To(part, {6, 8}));
    EXPECT_EQ(ClickItem(part, Grip(part)), 1);
    EXPECT_TRUE(part->IsOnBoard());
    EXPECT_EQ(part->FirstConnector()->GetHolePosition(), CircuitBoardPosition(6, 8));
    EXPECT_EQ(sounds, (std::vector<int16_t>{kSoundPickUp, kSoundPlace}));
    // The root hears of a part that comes out of the bin. Drops from one place on the board to
    // another expect 0 here.
    EXPECT_EQ(Count1015(), 1);
    EXPECT_EQ(cells->GetQuantity(), before - 1);
    // The pile has put another part on top, so the carried one no longer belongs to what the bin
    // shows.
    EXPECT_NE(TopCell(), part);
    // The marks under the legs exist only while the part is carried. The drop has to take them
    // away.
    EXPECT_TRUE(board->MarkedHoles().empty());
    EXPECT_EQ(Cursor(), kCursorMove);
}

// What a drop of a part on the board at (5, 5) does.
struct Drop {
    const char* what;
    CircuitBoardPosition via;     // first carried over this hole
    CircuitBoardPosition target;  // then let go with its leg here (kNoPosition: outside the board)
    bool onBoard;
    // Where the first leg must be at the end. It is not read when onBoard is false.
    CircuitBoardPosition hole;
    std::vector<int16_t> sounds;
};

// Runs one body for each row of kDrops. SetUp runs again for every row, so no row sees the parts
// of another.
class PartDrops : public PartHandling, public ::testing::WithParamInterface<Drop> {};

TEST_P(PartDrops, EndWhereTheyShould)
{
    const Drop& d = GetParam();
    CircuitBinPart* part = PlaceCell({5, 5});
    ASSERT_NE(part, nullptr);
    // Another cell three rows down blocks those holes.
    ASSERT_NE(PlaceCell({8, 5}), nullptr);
    // Read after both cells are placed, so a part given back shows as exactly one more.
    const int16_t quantity = cells->GetQuantity();
    // The row that ends off the board destroys the part. The weak reference tells so without
    // touching the object, which the plain pointer could not do.
    const EWeakRef<EAnimation> held(part);
    const CPoint16 grip = Grip(part);
    const CPoint16 via = To(part, d.via);
    // Both branches give a delta from the grip. For a drop outside, the grip cancels out below:
    // gripped at (300, 200), the delta is (-200, -50) and the release falls on (100, 150).
    const CPoint16 end = d.target == kNoPosition ? CPoint16(100 - grip.x, 150 - grip.y) : To(part, d.target);
    // Down over the first hole, down at the end, then up at the same end, so the part has arrived
    // before it is let go. Adding two int16_t values gives an int, and the braces accept no
    // narrowing, hence the casts.
    PressAt(grip, {{static_cast<int16_t>(grip.x + via.x), static_cast<int16_t>(grip.y + via.y), true},
                   {static_cast<int16_t>(grip.x + end.x), static_cast<int16_t>(grip.y + end.y), true},
                   {static_cast<int16_t>(grip.x + end.x), static_cast<int16_t>(grip.y + end.y), false}});
    ClickItem(part, grip);
    EXPECT_EQ(sounds, d.sounds) << d.what;
    EXPECT_EQ(Count1015(), 0) << d.what;
    if (!d.onBoard) {
        // Given back to the bin after the event: gone, its count back.
        EXPECT_EQ(held.Get(), nullptr) << d.what;
        EXPECT_EQ(cells->GetQuantity(), quantity + 1) << d.what;
        // Two cells were placed, so the one left is the cell that blocks (8, 5).
        EXPECT_EQ(board->Parts().size(), 1u) << d.what;
        return;
    }
    // Fatal, because the checks below use the part itself.
    ASSERT_NE(held.Get(), nullptr) << d.what;
    EXPECT_TRUE(part->IsOnBoard()) << d.what;
    EXPECT_EQ(part->FirstConnector()->GetHolePosition(), d.hole) << d.what;
    // Exactly one leg is registered in the hole. A leg left behind or entered twice would change
    // the number.
    EXPECT_EQ(board->CountConnectorsAt(d.hole), 1) << d.what;
    EXPECT_EQ(cells->GetQuantity(), quantity) << d.what;
    // The picture must agree with the hole: the leg is drawn at the hole's own point and not
    // merely near it.
    EXPECT_EQ(board->HoleToPoint(d.hole), LegPoint(part)) << d.what;
}

// In the refused row the part passes over free holes at (3, 9) and is let go where the other cell
// has its leg. It must return to (5, 5), where it was picked up, and not to the last free place it
// passed.
const Drop kDrops[] = {
    {"on its own holes", {5, 5}, {5, 5}, true, {5, 5}, {kSoundPickUp, kSoundPlace}},
    {"to free holes", {4, 9}, {3, 9}, true, {3, 9}, {kSoundPickUp, kSoundPlace}},
    {"over free holes, then onto the other cell", {3, 9}, {8, 5}, true, {5, 5}, {kSoundPickUp, kSoundRefused}},
    {"off the board", {5, 5}, kNoPosition, false, {}, {kSoundPickUp, kSoundToBin}},
};
// Without a name generator the cases are numbered by row from 0. The text in Drop::what tells in a
// failure message which row it was.
INSTANTIATE_TEST_SUITE_P(PartHandling, PartDrops, ::testing::ValuesIn(kDrops));

TEST_F(PartHandling, ARefusedDropFromTheBinGoesBackToTheBin)
{
    ASSERT_NE(PlaceCell({8, 5}), nullptr);
    CircuitBinPart* part = TopCell();
    // The group and the pile's state are printed on failure, since a part that is not shown makes
    // the drag below meaningless.
    EXPECT_TRUE(part->IsVisible()) << bin->GetActiveGroup() << " " << cells->IsShown() << " " << cells->Fits();
    const EWeakRef<EAnimation> held(part);
    const int16_t quantity = cells->GetQuantity();
    PressAndCarry(Grip(part), To(part, {8, 5}));
    EXPECT_EQ(ClickItem(part, Grip(part)), 0);
    EXPECT_EQ(sounds, (std::vector<int16_t>{kSoundPickUp, kSoundRefused}));
    // The refused part itself is destroyed and the pile supplies another, so TopCell must be asked
    // again below.
    EXPECT_EQ(held.Get(), nullptr);
    // The same number as before the drag, where an accepted drop would leave one less.
    EXPECT_EQ(cells->GetQuantity(), quantity);
    ASSERT_NE(TopCell(), nullptr);
    EXPECT_TRUE(TopCell()->IsVisible());
    EXPECT_EQ(Count1015(), 0);
}

TEST_F(PartHandling, TheHolesUnderTheLegsAreMarkedWhileCarried)
{
    CircuitBinPart* part = TopCell();
    const CPoint16 grip = Grip(part);
    const CPoint16 over = grip + To(part, {6, 8});
    std::set<CircuitBoardPosition> seen;
    // The marks are gone once ClickItem returns, so they are copied during the drag. Empty sets
    // are skipped, which leaves the last marks seen in the variable.
    screentest::Script().onTick = [&] {
        if (!board->MarkedHoles().empty())
            seen = board->MarkedHoles();
    };
    PressAt(grip, {{over.x, over.y, true}, {over.x, over.y, true}, {over.x, over.y, false}});
    ClickItem(part, grip);
    // The hook holds references to this function's variables. It has to be removed before they go
    // out of scope, or a later tick would write to a dead set.
    screentest::Script().onTick = nullptr;
    // Two legs, two holes. Only the first leg's hole is checked by its position.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen.count({6, 8}));
    EXPECT_TRUE(board->MarkedHoles().empty());
}

// The cursor over a part by edit mode and where it lies.
struct CursorCase {
    int16_t mode;
    const char* where; // "bin", "board", "selected", "control"
    int16_t cursor;
};

class PartCursors : public PartHandling, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(PartCursors, ShowWhatAClickWouldDo)
{
    const CursorCase& c = GetParam();
    const std::string where = c.where;
    CircuitBinPart* part = where == "bin" ? TopCell() : PlaceCell({5, 5});
    ASSERT_NE(part, nullptr);
    if (where == "selected")
        part->Select();
    // Control must be down before the pointer enters, because entering is what chooses the cursor.
    // It is let go right after, so that leaving the part and later tests do not find it held.
    if (where == "control")
        platform::SetKeyDown(platform::kVkControl, true);
    lab.mode = c.mode;
    part->MouseEnter(Grip(part));
    platform::SetKeyDown(platform::kVkControl, false);
    EXPECT_EQ(Cursor(), c.cursor) << c.mode << " " << c.where;
    // rfind with start 0 can match only at the beginning, so this asks whether the help text
    // starts with the cell's name.
    EXPECT_EQ(HelpText().rfind("1.5 V cell: ", 0), 0u) << HelpText();
    part->MouseLeave();
    EXPECT_EQ(Cursor(), kCursorDefault);
    EXPECT_EQ(HelpText(), "");
}

// A selected part shows the lock in move, delete and rotate mode alike. In the bin, delete mode
// shows the move cursor, since a click there carries the part out instead of deleting it, while
// rotate mode applies in both places.
const CursorCase kCursors[] = {
    {kEditModeMove, "bin", kCursorMove},         {kEditModeMove, "board", kCursorMove},
    {kEditModeMove, "selected", kCursorLocked},  {kEditModeMove, "control", kCursorCopy},
    {kEditModeOperate, "control", kCursorCopy},  {kEditModeOperate, "board", kCursorMove},
    {kEditModeDelete, "board", kCursorDelete},   {kEditModeDelete, "bin", kCursorMove},
    {kEditModeDelete, "selected", kCursorLocked}, {kEditModeRotate, "board", kCursorRotate},
    {kEditModeRotate, "bin", kCursorRotate},     {kEditModeRotate, "selected", kCursorLocked},
};
INSTANTIATE_TEST_SUITE_P(PartHandling, PartCursors, ::testing::ValuesIn(kCursors));

TEST_F(PartHandling, AnEmptyPileOffersNoCopy)
{
    CircuitBinPart* part = PlaceCell({5, 5});
    ASSERT_NE(part, nullptr);
    // Each placement lowers the count, which ends the loop and also picks the next row: with 3
    // left it is row 10, then 7, then 4. A failed placement stops the test, as the count would
    // then stay and the loop would not end.
    while (!cells->IsEmpty())
        ASSERT_NE(PlaceCell({static_cast<int16_t>(1 + 3 * cells->GetQuantity()), 15}), nullptr);
    platform::SetKeyDown(platform::kVkControl, true);
    part->MouseEnter(Grip(part));
    // Control is held, yet the cursor is the one for moving, because there is no part left to make
    // a copy from.
    EXPECT_EQ(Cursor(), kCursorMove);
    EXPECT_EQ(part->Duplicate(), nullptr);
    platform::SetKeyDown(platform::kVkControl, false);
}

TEST_F(PartHandling, ClicksOfTheEditModes)
{
    CircuitBinPart* part = PlaceCell({5, 5});
    ASSERT_NE(part, nullptr);
    // Alt selects and deselects, whatever the mode.
    lab.mode = kEditModeDelete;
    EXPECT_EQ(ClickItem(part, Grip(part), kModifierAlt), 1);
    EXPECT_TRUE(part->IsSelected());
    // A selected part answers a plain click with a refusal and stays.
    EXPECT_EQ(ClickItem(part, Grip(part)), 1);
    // One sound in all: the Alt click before it made none.
    EXPECT_EQ(sounds, (std::vector<int16_t>{kSoundRefused}));
    EXPECT_TRUE(part->IsOnBoard());
    EXPECT_EQ(ClickItem(part, Grip(part), kModifierAlt), 1);
    EXPECT_FALSE(part->IsSelected());
    // Rotate mode without a turn does nothing.
    lab.mode = kEditModeRotate;
    sounds.clear();
    // The single step is a release at the press point, so the pointer has gone round no angle and
    // the click reports 0.
    PressAt(Grip(part), {{Grip(part).x, Grip(part).y, false}});
    EXPECT_EQ(ClickItem(part, Grip(part)), 0);
    EXPECT_TRUE(part->IsOnBoard());
    EXPECT_EQ(part->GetAngle(), 0);
    // Operate mode becomes move mode and carries the part.
    lab.mode = kEditModeOperate;
    PressAndCarry(Grip(part), To(part, {2, 9}));
    ClickItem(part, Grip(part));
    // The click itself changes the mode, so a later step that wants another mode has to set it
    // again.
    EXPECT_EQ(lab.mode, kEditModeMove);
    EXPECT_EQ(part->FirstConnector()->GetHolePosition(), CircuitBoardPosition(2, 9));
    // Delete mode in the bin carries the part out, in move mode.
    lab.mode = kEditModeDelete;
    CircuitBinPart* top = TopCell();
    PressAndCarry(Grip(top), To(top, {10, 20}));
    ClickItem(top, Grip(top));
    EXPECT_EQ(lab.mode, kEditModeMove);
    EXPECT_TRUE(top->IsOnBoard());
}

TEST_F(PartHandling, DeleteModeRemovesThePartAfterTheClick)
{
    CircuitBinPart* part = PlaceCell({5, 5});
    ASSERT_NE(part, nullptr);
    const int16_t quantity = cells->GetQuantity();
    const EWeakRef<EAnimation> held(part);
    lab.mode = kEditModeDelete;
    // Through the module, as the engine delivers it.
    const CPoint16 grip = Grip(part);
    // The module finds the part at this point and also runs the waiting deletions before it
    // returns. That is why the next check needs no call of RunDeferredDisposals.
    EXPECT_EQ(OnClickCallback(grip), 1);
    EXPECT_EQ(held.Get(), nullptr);
    EXPECT_EQ(cells->GetQuantity(), quantity + 1);
    EXPECT_TRUE(board->Parts().empty());
    EXPECT_EQ(sounds, (std::vector<int16_t>{kSoundDeleteReal}));
}

TEST_F(PartHandling, AClickNearALegIsTheHoles)
{
    CircuitBinPart* part = PlaceCell({5, 5});
    ASSERT_NE(part, nullptr);
    lab.mode = kEditModeDelete;
    for (Connector* leg : part->ConnectorList()) {
        const CPoint16 at = leg->GetBoardPoint();
        // The leg's own point and three corners of a square of 8 by 8 pixels round it, from -4 to
        // 3 in both directions.
        for (CPoint16 near : {at, at + CPoint16(-4, -4), at + CPoint16(3, 3), at + CPoint16(3, -4)})
            EXPECT_EQ(part->IsClickableAt(near, 0), 0) << near.x << "," << near.y;
    }
    // Through the module, the click at the leg finds no part to delete.
    OnClickCallback(LegPoint(part));
    // In delete mode a click that reached the part would have removed it with a sound, so both
    // checks together show that nothing was hit.
    EXPECT_TRUE(part->IsOnBoard());
    EXPECT_TRUE(sounds.empty());
    // In the bin the whole picture is the part's.
    CircuitBinPart* top = TopCell();
    // Compared with HitTest and not with a fixed answer, because the point may or may not lie on
    // the picture. What counts is that nothing is cut out round a leg in the bin.
    EXPECT_EQ(top->IsClickableAt(LegPoint(top) + CPoint16(0, -1), 0),
              top->HitTest(LegPoint(top) + CPoint16(0, -1), 0));
}

TEST_F(PartHandling, AnOwnerlessPartIsDeletedAfterTheEvent)
{
    Battery* loose = PlaceBattery(1, {5, 5});
    ASSERT_NE(loose, nullptr);
    const EWeakRef<EAnimation> held(loose);
    // The part leaves the board and is hidden at once, but the object lives until the module runs
    // its deferred disposals. Code of the part that is still running may therefore go on using it.
    loose->RemoveFromBoard();
    EXPECT_NE(held.Get(), nullptr);
    EXPECT_FALSE(loose->IsVisible());
    EXPECT_TRUE(board->Parts().empty());
    GetCurrentModule()->RunDeferredDisposals();
    EXPECT_EQ(held.Get(), nullptr);
}

TEST_F(PartHandling, ABinClearedWithADeletionPendingLeavesNothingToRun)
{
    CircuitBinPart* part = PlaceCell({5, 5});
    ASSERT_NE(part, nullptr);
    part->RemoveFromBoard();
    EXPECT_TRUE(GetCurrentModule()->HasDeferredDisposals());
    // The part is still waiting for its deletion when the bin destroys what it holds. The run
    // below must cope with that and not delete it a second time.
    bin->Clear();
    GetCurrentModule()->RunDeferredDisposals();
    EXPECT_FALSE(GetCurrentModule()->HasDeferredDisposals());
    EXPECT_TRUE(board->Parts().empty());
}

TEST_F(PartHandling, TurningAboutALegKeepsThatLegsHole)
{
    CircuitBinPart* part = PlaceCell({5, 5});
    ASSERT_NE(part, nullptr);
    Connector* first = part->FirstConnector();
    // The cell has two legs, so the last in the list is the one opposite the first.
    Connector* second = part->ConnectorList().back();
    const CircuitBoardPosition kept = second->GetHolePosition();
    const CPoint16 pivot = second->GetBoardPoint();
    lab.mode = kEditModeRotate;
    // Pressed near the first leg: the part turns about the second. The
    // pointer goes from the right of the pivot to below it: a quarter turn.
    const CPoint16 press = first->GetBoardPoint();
    part->MouseEnter(press);
    EXPECT_EQ(board->GetHighlightedHole(), kept);
    // Seen from the pivot, (2, 30) lies about 86 degrees round from the right, so the nearest
    // quarter is one quarter turn.
    PressAt(press, {{static_cast<int16_t>(pivot.x + 2), static_cast<int16_t>(pivot.y + 30), true},
                    {static_cast<int16_t>(pivot.x + 2), static_cast<int16_t>(pivot.y + 30), false}});
    EXPECT_EQ(ClickItem(part, press), 1);
    EXPECT_NE(part->GetAngle(), 0);
    EXPECT_TRUE(part->IsOnBoard());
    EXPECT_EQ(second->GetHolePosition(), kept);
    // Hole and pixel are both checked, so the pivot leg may not even shift within its hole.
    EXPECT_EQ(second->GetBoardPoint(), pivot);
    EXPECT_EQ(board->GetHighlightedHole(), kNoPosition);
}

TEST_F(PartHandling, ARefusedLastTurnRestoresAngleAndHoles)
{
    // Its first leg three holes right of its second.
    CircuitBinPart* part = PlaceCell({5, 10});
    ASSERT_NE(part, nullptr);
    Connector* first = part->FirstConnector();
    Connector* second = part->ConnectorList().back();
    // The legs are three columns apart. A half turn about column 7 therefore takes the first leg
    // from column 10 to column 4, where the cell placed next has its own first leg.
    ASSERT_EQ(second->GetHolePosition(), CircuitBoardPosition(5, 7));
    // Another cell lies where a half turn about the second leg would put it.
    ASSERT_NE(PlaceCell({5, 4}), nullptr);
    const CPoint16 pivot = second->GetBoardPoint();
    const CPoint16 press = first->GetBoardPoint();
    const CPoint16 below(static_cast<int16_t>(pivot.x + 2), static_cast<int16_t>(pivot.y + 30));
    const CPoint16 left(static_cast<int16_t>(pivot.x - 30), static_cast<int16_t>(pivot.y + 1));
    lab.mode = kEditModeRotate;
    // The pointer passes a quarter turn, which is free, and ends at the half turn, which is
    // blocked. The refusal must restore the angle and holes from before the press, not the quarter
    // turn on the way.
    PressAt(press, {{below.x, below.y, true}, {left.x, left.y, true}, {left.x, left.y, false}});
    EXPECT_EQ(ClickItem(part, press), 0);
    EXPECT_EQ(part->GetAngle(), 0);
    EXPECT_TRUE(part->IsOnBoard());
    EXPECT_EQ(first->GetHolePosition(), CircuitBoardPosition(5, 10));
    EXPECT_EQ(second->GetHolePosition(), CircuitBoardPosition(5, 7));
    EXPECT_EQ(board->CountConnectorsAt({5, 10}), 1);
    EXPECT_TRUE(board->MarkedHoles().empty());
}

TEST_F(PartHandling, APartThatCannotGoBackAfterATurnReturnsToItsBin)
{
    CircuitBinPart* part = PlaceCell({5, 10});
    ASSERT_NE(part, nullptr);
    const EWeakRef<EAnimation> held(part);
    const int16_t quantity = cells->GetQuantity();
    const CPoint16 pivot = part->ConnectorList().back()->GetBoardPoint();
    const CPoint16 press = part->FirstConnector()->GetBoardPoint();
    const CPoint16 below(static_cast<int16_t>(pivot.x + 2), static_cast<int16_t>(pivot.y + 30));
    lab.mode = kEditModeRotate;
    // A selected wire now joins every pair of its holes: no place takes it,
    // its old one neither.
    board->SetSelectedWire(1);
    // The new angle is refused and so is the way back, which leaves only the bin: the part is
    // destroyed and its count returned.
    PressAt(press, {{below.x, below.y, true}, {below.x, below.y, false}});
    EXPECT_EQ(ClickItem(part, press), 0);
    EXPECT_EQ(held.Get(), nullptr);
    EXPECT_EQ(cells->GetQuantity(), quantity + 1);
    EXPECT_TRUE(board->Parts().empty());
}

TEST_F(PartHandling, APartThatCannotGoBackAfterARefusedDropReturnsToItsBin)
{
    CircuitBinPart* part = PlaceCell({5, 5});
    ASSERT_NE(part, nullptr);
    ASSERT_NE(PlaceCell({9, 5}), nullptr);
    const EWeakRef<EAnimation> held(part);
    const int16_t quantity = cells->GetQuantity();
    const CPoint16 grip = Grip(part);
    const CPoint16 free = grip + To(part, {2, 12});
    const CPoint16 blocked = grip + To(part, {9, 5});
    // The wire is selected only once the part is off its holes, so the part is picked up as usual
    // and loses its way back during the drag.
    screentest::Script().onTick = [&] {
        // Once it has left its holes, a selected wire keeps it off them.
        if (!part->IsOnBoard())
            board->SetSelectedWire(1);
    };
    // The stop over free holes comes first, so that the part is already off the board before it
    // reaches the blocked ones.
    PressAt(grip, {{free.x, free.y, true}, {blocked.x, blocked.y, true}, {blocked.x, blocked.y, false}});
    ClickItem(part, grip);
    screentest::Script().onTick = nullptr;
    EXPECT_EQ(held.Get(), nullptr);
    EXPECT_EQ(cells->GetQuantity(), quantity + 1);
    EXPECT_EQ(board->Parts().size(), 1u);
    // The sound is that of a refusal, although the part ends in the bin. kSoundToBin is for a part
    // let go outside the board.
    EXPECT_EQ(sounds, (std::vector<int16_t>{kSoundPickUp, kSoundRefused}));
}

TEST_F(PartHandling, TurningInTheBinTurnsLaterPartsOnly)
{
    CircuitBinPart* placed = PlaceCell({5, 5});
    ASSERT_NE(placed, nullptr);
    CircuitBinPart* top = TopCell();
    lab.mode = kEditModeRotate;
    const CPoint16 centre = top->GetCenter();
    // Pressed 20 pixels right of the centre and let go 20 below it, nearly one quarter turn, which
    // gives the 90 checked below.
    PressAt(centre + CPoint16(20, 0), {{static_cast<int16_t>(centre.x + 1), static_cast<int16_t>(centre.y + 20), true},
                                      {static_cast<int16_t>(centre.x + 1), static_cast<int16_t>(centre.y + 20), false}});
    EXPECT_EQ(ClickItem(top, centre + CPoint16(20, 0)), 1);
    EXPECT_EQ(cells->GetNewPartAngle(), 90);
    // The angle is kept by the pile for the parts it makes from now on. One already on the board
    // does not follow it.
    EXPECT_EQ(placed->GetAngle(), 0);
    ASSERT_NE(TopCell(), nullptr);
    EXPECT_EQ(TopCell()->GetAngle(), 90);
}

TEST_F(PartHandling, AControlClickCarriesACopyAway)
{
    CircuitBinPart* part = PlaceCell({5, 5});
    ASSERT_NE(part, nullptr);
    const int16_t quantity = cells->GetQuantity();
    DataWriter original;
    part->Write(&original);
    // The delta is measured from the original. It suits the copy as well, because a copy starts at
    // the original's location and angle.
    PressAndCarry(Grip(part), To(part, {2, 12}));
    ClickItem(part, Grip(part), kModifierControl);
    // The original stays; the copy is the one carried.
    EXPECT_EQ(part->FirstConnector()->GetHolePosition(), CircuitBoardPosition(5, 5));
    ASSERT_EQ(board->Parts().size(), 2u);
    // The list keeps parts in the order they came, so the copy is the last. It holds the base
    // type, hence the cast.
    auto* copy = dynamic_cast<CircuitBinPart*>(board->Parts().back());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, part);
    EXPECT_EQ(copy->FirstConnector()->GetHolePosition(), CircuitBoardPosition(2, 12));
    EXPECT_EQ(cells->GetQuantity(), quantity - 1);
    DataWriter copied;
    copy->Write(&copied);
    // Fatal, because the comparison below reads as many bytes from the copy's record as the
    // original's has.
    ASSERT_EQ(copied.Size(), original.Size());
    // All but the hole (the first four bytes) is the same.
    EXPECT_TRUE(std::equal(original.Data() + 4, original.Data() + original.Size(), copied.Data() + 4));
    // A copy counts as a part placed from the bin, and its pile pays for it.
    EXPECT_EQ(Count1015(), 1);
}

TEST_F(PartHandling, ACopyDroppedOffTheBoardIsGone)
{
    CircuitBinPart* part = PlaceCell({5, 5});
    ASSERT_NE(part, nullptr);
    const int16_t quantity = cells->GetQuantity();
    // The grip cancels out again, so the copy is let go at (100, 150), outside the board.
    PressAndCarry(Grip(part), CPoint16(100, 150) - Grip(part));
    ClickItem(part, Grip(part), kModifierControl);
    EXPECT_EQ(board->Parts().size(), 1u);
    EXPECT_EQ(cells->GetQuantity(), quantity);
    ASSERT_NE(TopCell(), nullptr);
    EXPECT_FALSE(TopCell()->IsOnBoard());
    // And one refused on the other part goes the same way.
    ASSERT_NE(PlaceCell({9, 5}), nullptr);
    PressAndCarry(Grip(part), To(part, {9, 5}));
    ClickItem(part, Grip(part), kModifierControl);
    // The original and the cell that blocks. A copy that stayed would make three.
    EXPECT_EQ(board->Parts().size(), 2u);
    EXPECT_EQ(part->FirstConnector()->GetHolePosition(), CircuitBoardPosition(5, 5));
}

} // namespace
