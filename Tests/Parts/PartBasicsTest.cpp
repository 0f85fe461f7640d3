// SPDX-License-Identifier: GPL-3.0-or-later
// Parts on holes: the order in which a part joins and leaves the board and
// what it refuses, the selection word, the pivot, connections across
// boards, through holes and through parts, and the quarter-turn geometry.
#include <gtest/gtest.h>

#include "Ruvuzivi/Parts/Connector.h"
#include "Ruvuzivi/Parts/PartGeometry.h"
#include "PartsEngine.h"

namespace {

using partstest::PicturePart;
using Log = std::vector<std::string>;

class PartBasics : public partstest::PartsEngine {
protected:
    // A picture part of the 1.5 V cell's shape with its legs from the
    // appearance, its first leg over the hole.
    std::unique_ptr<PicturePart> Part(CircuitBoardPosition hole, testsupport::TestBoard* on = nullptr)
    {
        testsupport::TestBoard* where = on ? on : board.get();
        CircuitPartSupply* supply = supplies.empty() ? BatterySupplyOf(1) : supplies.front().get();
        const partrec::SConnectorEntry& leg = supply->GetAppearance().connectors.front();
        auto part = std::make_unique<PicturePart>(*supply, where->HoleToPoint(hole) - CPoint16(leg.x, leg.y));
        supply->CreateConnectorsFor(part.get());
        return part;
    }
};

TEST_F(PartBasics, ConnectorsJoinTheirHolesBeforeThePartAttachesAndLeaveAfterItDetaches)
{
    auto part = Part({3, 6});
    ASSERT_TRUE(part->PrepareDrop(board.get()));
    ASSERT_TRUE(part->SetOnBoard(1));
    EXPECT_EQ(part->log, (Log{"connect 1", "connect 2", "attach"}));
    EXPECT_EQ(part->GetBoard(), board.get());
    EXPECT_EQ(part->GetPendingBoard(), nullptr);
    EXPECT_EQ(part->FirstConnector()->GetHolePosition(), CircuitBoardPosition(3, 6));
    EXPECT_EQ(board->Parts().size(), 1u);
    EXPECT_EQ(board->WireRemovals(), 1);

    part->log.clear();
    ASSERT_TRUE(part->SetOnBoard(0));
    EXPECT_EQ(part->log, (Log{"detach", "disconnect 1", "disconnect 2", "removed"}));
    EXPECT_EQ(part->GetBoard(), nullptr);
    EXPECT_EQ(part->FirstConnector()->GetHolePosition(), kNoPosition);
    EXPECT_EQ(board->HoleNodeCount(), 0);
    EXPECT_TRUE(board->Parts().empty());
}

TEST_F(PartBasics, WithoutAPendingBoardAndAHoleForEveryLegNothingChanges)
{
    auto part = Part({3, 6});
    // Off the board: nothing to leave, no slot called.
    EXPECT_FALSE(part->SetOnBoard(0));
    // Nothing pending.
    EXPECT_FALSE(part->SetOnBoard(1));
    // A board but no holes.
    part->SetPendingBoard(board.get());
    EXPECT_FALSE(part->SetOnBoard(1));
    // One leg's hole only.
    part->FirstConnector()->SetPendingHole({3, 6});
    EXPECT_FALSE(part->SetOnBoard(1));
    EXPECT_TRUE(part->log.empty());
    EXPECT_EQ(board->HoleNodeCount(), 0);

    // A drop test that failed after one that succeeded leaves nothing a
    // later SetOnBoard could take.
    part->ClearPending();
    ASSERT_TRUE(part->PrepareDrop(board.get()));
    part->SetPosition(CPoint16(600, 5));
    EXPECT_FALSE(part->PrepareDrop(board.get()));
    EXPECT_EQ(part->GetPendingBoard(), nullptr);
    EXPECT_FALSE(part->SetOnBoard(1));
    EXPECT_TRUE(part->log.empty());
    EXPECT_TRUE(board->Parts().empty());

    // A selected wire between its holes refuses the drop too.
    part->SetPosition(board->HoleToPoint({3, 6}) - part->FirstConnector()->GetOffset());
    board->SetSelectedWire(1);
    EXPECT_FALSE(part->PrepareDrop(board.get()));
    board->SetSelectedWire(0);

    // On the board already: a second attach is refused.
    ASSERT_TRUE(part->PrepareDrop(board.get()));
    ASSERT_TRUE(part->SetOnBoard(1));
    part->log.clear();
    ASSERT_TRUE(part->PrepareDrop(board.get()) == false); // the same holes again
    part->FirstConnector()->SetPendingHole({5, 5});
    part->SetPendingBoard(board.get());
    EXPECT_FALSE(part->SetOnBoard(1));
    EXPECT_TRUE(part->log.empty());
}

TEST_F(PartBasics, TheSelectionWord)
{
    auto part = Part({3, 6});
    struct Case {
        int32_t word;
        int32_t toggled;
        bool selected;
        bool noState;
    };
    for (const Case& c : {Case{0, 1, false, false}, Case{1, 0, true, false}, Case{-1, 0, false, true},
                          Case{2, 0, false, false}}) {
        part->SetSelected(c.word);
        EXPECT_EQ(part->IsSelected(), c.selected) << c.word;
        EXPECT_EQ(part->HasNoSelectState(), c.noState) << c.word;
        part->ToggleSelected();
        EXPECT_EQ(part->GetSelectState(), c.toggled) << c.word;
    }
    part->Select();
    EXPECT_EQ(part->GetSelectState(), 1);
}

TEST_F(PartBasics, ThePivotIsTheFarthestLegAndTheFirstOfEquals)
{
    auto part = Part({3, 6});
    const CPoint16 at = part->GetLocation();
    auto legs = part->ConnectorList();
    // The cell's legs: (52, 13) first, (7, 13) second.
    EXPECT_EQ(part->FindPivotConnector(at + CPoint16(0, 13)), legs[0]);
    EXPECT_EQ(part->FindPivotConnector(at + CPoint16(59, 13)), legs[1]);
    // Two more legs the same distance from (30, 0): the first made wins.
    Connector* a = part->CreateConnector(3, 3, CPoint16(30, 100));
    part->CreateConnector(4, 4, CPoint16(30, -100));
    EXPECT_EQ(part->FindPivotConnector(at + CPoint16(30, 0)), a);
}

TEST_F(PartBasics, ConnectionsAcrossBoardsThroughHolesAndThroughParts)
{
    testsupport::TestBoard other(CPoint16(20, 40), CPoint16(450, 300), partstest::gLab->root);
    auto here = Part({2, 5});
    auto there = Part({2, 5}, &other);
    ASSERT_TRUE(here->PrepareDrop(board.get()) && here->SetOnBoard(1));
    ASSERT_TRUE(there->PrepareDrop(&other) && there->SetOnBoard(1));
    // The same holes of two boards are never connected.
    EXPECT_EQ(here->FirstConnector()->IsConnectedTo(there->FirstConnector(), 1), 0);
    EXPECT_EQ(here->FirstConnector()->IsConnectedTo(there->FirstConnector(), 0), 0);

    // The picture part has no models: its two legs are joined through the
    // part (the holes' own nodes) but not in the circuit.
    auto legs = here->ConnectorList();
    EXPECT_EQ(legs[0]->IsConnectedTo(legs[1], 0), 1);
    EXPECT_EQ(legs[0]->IsConnectedTo(legs[1], 1), 0);

    // A battery's models join its legs in the circuit too; a jumper joins
    // another part's hole to it both ways.
    ::Battery* cell = PlaceBattery(1, {6, 5});
    ASSERT_NE(cell, nullptr);
    auto cellLegs = cell->ConnectorList();
    EXPECT_EQ(cellLegs[0]->IsConnectedTo(cellLegs[1], 1), 1);
    EXPECT_EQ(cellLegs[0]->IsConnectedTo(legs[0], 1), 0);
    testsupport::TestResistorPart jumper(testsupport::kJumperOhms);
    ASSERT_TRUE(jumper.PlaceOn(board.get(), {6, 5}, {2, 5}));
    EXPECT_EQ(cellLegs[0]->IsConnectedTo(legs[0], 1), 1);
    EXPECT_EQ(cellLegs[1]->IsConnectedTo(legs[1], 0), 1);
    jumper.SetOnBoard(0);
    delete cell;
}

TEST_F(PartBasics, APartDeletedOnTheBoardLeavesNothingOfItBehind)
{
    auto part = Part({3, 6});
    ASSERT_TRUE(part->PrepareDrop(board.get()) && part->SetOnBoard(1));
    testsupport::TestResistorPart load(10);
    ASSERT_TRUE(load.PlaceOn(board.get(), {3, 6}, {3, 3}));
    // Only the part's own hole goes; the load keeps both of its.
    part.reset();
    EXPECT_EQ(board->Parts().size(), 1u);
    EXPECT_EQ(board->CountConnectorsAt({3, 6}), 1);
    EXPECT_EQ(board->CountConnectorsAt({3, 3}), 1);
    board->SolveNow();
    load.SetOnBoard(0);
    EXPECT_EQ(board->HoleNodeCount(), 0);
}

TEST_F(PartBasics, RotatePointAndRotateRect)
{
    const CRect16 frame(0, 0, 40, 20);
    struct Case {
        int16_t angle;
        CPoint16 point;
        CRect16 rect;
    };
    const CPoint16 point(3, 5);
    const CRect16 rect(2, 3, 10, 8);
    for (const Case& c : {Case{0, {3, 5}, {2, 3, 10, 8}}, Case{90, {35, 3}, {32, 2, 37, 10}},
                          Case{180, {37, 15}, {30, 12, 38, 17}}, Case{270, {5, 17}, {3, 10, 8, 18}}}) {
        const CPoint16 p = RotatePoint(point, c.angle, frame);
        const CRect16 r = RotateRect(rect, c.angle, frame);
        EXPECT_EQ(p.x, c.point.x) << c.angle;
        EXPECT_EQ(p.y, c.point.y) << c.angle;
        EXPECT_EQ(r.left, c.rect.left) << c.angle;
        EXPECT_EQ(r.top, c.rect.top) << c.angle;
        EXPECT_EQ(r.right, c.rect.right) << c.angle;
        EXPECT_EQ(r.bottom, c.rect.bottom) << c.angle;
    }
}

TEST_F(PartBasics, TurnPointCountsPixelsInclusivelyAndFourTurnsComeBack)
{
    // A 45 x 30 cell's legs at 0 degrees, and where each angle puts them.
    const CPoint16 legs[2] = {{7, 7}, {37, 22}};
    const struct {
        int16_t angle;
        CPoint16 first, second;
    } cases[] = {{0, {7, 7}, {37, 22}}, {90, {22, 7}, {7, 37}}, {180, {37, 22}, {7, 7}}, {270, {7, 37}, {22, 7}}};
    for (const auto& c : cases) {
        for (int i = 0; i < 2; ++i) {
            const CPoint16 turned = partrec::TurnPoint(legs[i], 0, c.angle, 45, 30);
            const CPoint16 expected = i == 0 ? c.first : c.second;
            EXPECT_EQ(turned.x, expected.x) << c.angle;
            EXPECT_EQ(turned.y, expected.y) << c.angle;
            // And back from that angle to 0.
            const CPoint16 back = partrec::TurnPoint(turned, c.angle, 0, 45, 30);
            EXPECT_EQ(back.x, legs[i].x) << c.angle;
            EXPECT_EQ(back.y, legs[i].y) << c.angle;
        }
    }
    for (const CPoint16 leg : legs) {
        CPoint16 p = leg;
        for (int16_t angle = 0; angle < 360; angle += 90)
            p = partrec::TurnPoint(p, angle, static_cast<int16_t>((angle + 90) % 360), 45, 30);
        EXPECT_EQ(p.x, leg.x);
        EXPECT_EQ(p.y, leg.y);
    }
}

TEST_F(PartBasics, BinWidths)
{
    struct Case {
        int16_t width, height, bin;
    };
    for (const Case& c : {Case{41, 30, 60}, Case{40, 40, 40}, Case{30, 41, 60}, Case{1, 1, 20}, Case{20, 20, 20},
                          Case{21, 5, 40}, Case{60, 26, 60}, Case{75, 46, 80}})
        EXPECT_EQ(partrec::BinWidth(c.width, c.height), c.bin) << c.width << " x " << c.height;
}

TEST_F(PartBasics, SetAngleTakesMultiplesOfNinetyOnly)
{
    CircuitPartSupply* supply = BatterySupplyOf(1);
    PicturePart part(*supply, CPoint16(100, 100));
    supply->CreateConnectorsFor(&part);
    struct Case {
        int32_t angle;
        bool accepted;
        int16_t stored;
    };
    for (const Case& c : {Case{-90, true, 270}, Case{450, true, 90}, Case{-450, true, 270}, Case{720, true, 0},
                          Case{180, true, 180}, Case{45, false, 180}, Case{-1, false, 180}, Case{-360, true, 0}}) {
        EXPECT_EQ(part.SetAngle(c.angle), c.accepted) << c.angle;
        EXPECT_EQ(part.GetAngle(), c.stored) << c.angle;
    }
    // The legs turned with it and back: at 0 they are where the appearance
    // says.
    EXPECT_EQ(part.FirstConnector()->GetOffset().x, 52);
    EXPECT_EQ(part.FirstConnector()->GetOffset().y, 13);
}

TEST_F(PartBasics, APartTurnedOnTheBoardWithoutAPivotKeepsItsFirstLegInPlace)
{
    ::Battery* cell = PlaceBattery(1, {5, 8});
    ASSERT_NE(cell, nullptr);
    // Something else on the board to solve once the cell has left it.
    testsupport::TestResistorPart other(10);
    ASSERT_TRUE(other.PlaceOn(board.get(), {12, 1}, {12, 4}));
    const CPoint16 before = cell->FirstConnector()->GetBoardPoint();
    const int32_t solutions = board->Solutions();
    ASSERT_TRUE(cell->SetAngle(90));
    // Off the board and solved once without it; its first leg where it
    // was, the drop test ready to put it back at the new angle.
    EXPECT_FALSE(cell->IsOnBoard());
    EXPECT_GT(board->Solutions(), solutions);
    const CPoint16 after = cell->FirstConnector()->GetBoardPoint();
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(cell->GetDropState(), kDropAccepted);
    // Its pending holes are marked: the first where it was, the second
    // (left of it at 0 degrees) three holes up.
    EXPECT_EQ(board->MarkedHoles(), (std::set<CircuitBoardPosition>{{2, 8}, {5, 8}}));
    ASSERT_TRUE(cell->SetOnBoard(1));
    EXPECT_EQ(cell->FirstConnector()->GetHolePosition(), CircuitBoardPosition(5, 8));
    // Setting the present angle changes nothing.
    EXPECT_TRUE(cell->SetAngle(90));
    EXPECT_TRUE(cell->IsOnBoard());
    delete cell;
}

} // namespace
