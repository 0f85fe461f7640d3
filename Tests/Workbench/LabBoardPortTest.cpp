// SPDX-License-Identifier: GPL-3.0-or-later
// What the parts ask of a board, run on the parts' test board and on the
// lab's board alike: both must answer the same.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "LabEngine.h"
#include "Ruvuzivi/Parts/Battery.h"
#include "Ruvuzivi/Parts/CircuitLabPort.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Parts/Connector.h"
#include "Ruvuzivi/Parts/Records/PartRecords.h"
#include "Ruvuzivi/Simulator/CircuitNode.h"
#include "Support/TestBoard.h"

namespace {

using testsupport::TestResistorPart;

// The parts' test board, where the lab's board is, made current.
struct OnTestBoard {
    // The engine is taken only so that both board holders can be built the same way. It must
    // already be set up, since the test board asks the running module for its top director.
    explicit OnTestBoard(wbtest::LabEngine&)
        : board(std::make_unique<testsupport::TestBoard>(kWorkAreaOrigin, CPoint16(450, 349),
                                                         ElectricityModule::GetInstance()->GetTopDirector()))
    {
        port.board = board.get();
        // The lab's port is remembered before it is replaced, so the destructor can put it back.
        old = GetCircuitLabPort();
        SetCircuitLabPort(&port);
    }
    // Runs before the members are destroyed, so the current port never points at a board that is
    // gone.
    ~OnTestBoard() { SetCircuitLabPort(old); }
    CircuitBoardPort* Board() { return board.get(); }
    struct Port : CircuitLabPort {
        int16_t GetEditMode() override { return kEditModeMove; }
        void SetEditMode(int16_t) override {}
        CircuitBoardPort* GetCurrentBoard() override { return board; }
        // Not owned; the holder's unique_ptr keeps the board alive.
        CircuitBoardPort* board = nullptr;
    } port;
    std::unique_ptr<testsupport::TestBoard> board;
    CircuitLabPort* old = nullptr;
};

// The lab's own board.
struct OnLabBoard {
    // Nothing to build or put back: the board that is current after the engine's set-up is used as
    // it is.
    explicit OnLabBoard(wbtest::LabEngine&) {}
    CircuitBoardPort* Board() { return GetCurrentBoard(); }
};

// Every test below runs once per holder type and sees the board only through CircuitBoardPort.
template <typename Where>
class LabBoardPort : public wbtest::LabEngine {
protected:
    void SetUp() override
    {
        // A fatal failure in the base only returns from the base, so it has to be checked here
        // before a board is built on it.
        ASSERT_NO_FATAL_FAILURE(wbtest::LabEngine::SetUp());
        where = std::make_unique<Where>(*this);
        port = where->Board();
        ASSERT_NE(port, nullptr);
    }
    void TearDown() override
    {
        // Supplies go first and the board holder next, while the engine both were made on is still
        // running.
        supplies.clear();
        where.reset();
        wbtest::LabEngine::TearDown();
    }
    // A battery of the variant with its first leg on the hole; null when
    // it does not go on.
    ::Battery* PlaceBattery(int16_t variant, CircuitBoardPosition hole)
    {
        // The supply is kept until TearDown, so it outlives the battery made from it.
        supplies.emplace_back(CreateSupply({partrec::code::kBTY, variant, 4}, 0));
        CircuitPartSupply* supply = supplies.back().get();
        if (!supply)
            return nullptr;
        // The part is placed by its corner, so the first leg's offset is subtracted to bring that
        // leg onto the hole.
        const partrec::SConnectorEntry& leg = supply->GetAppearance().connectors.front();
        auto* battery = static_cast<::Battery*>(
            supply->CreatePartAt(port->GetLayer(kBoardLayerParts), port->HoleToPoint(hole) - CPoint16(leg.x, leg.y), 0));
        // SetOnBoard is tried only after PrepareDrop agrees. A refused battery is deleted here; an
        // accepted one belongs to the caller.
        if (!battery->PrepareDrop(port) || !battery->SetOnBoard(1)) {
            delete battery;
            return nullptr;
        }
        return battery;
    }
    // A hole without a circuit node counts as 0, so solve the board before reading a voltage.
    double VoltageBetween(CircuitBoardPosition plus, CircuitBoardPosition minus)
    {
        CircuitNode* a = port->GetCircuitNodeAt(plus);
        CircuitNode* b = port->GetCircuitNodeAt(minus);
        return (a ? a->GetValue() : 0) - (b ? b->GetValue() : 0);
    }

    std::unique_ptr<Where> where;
    CircuitBoardPort* port = nullptr;
    std::vector<std::unique_ptr<CircuitPartSupply>> supplies;
};

using Boards = ::testing::Types<OnTestBoard, OnLabBoard>;
TYPED_TEST_SUITE(LabBoardPort, Boards);

TYPED_TEST(LabBoardPort, HolesSnapAlike)
{
    CircuitBoardPort* board = this->port;
    EXPECT_EQ(board->HoleToPoint({0, 0}), kWorkAreaOrigin + CPoint16(14, 16));
    // Positions are row first, points are x first, and holes lie 15 apart: row 2, column 3 is x 14
    // + 45 and y 16 + 30.
    EXPECT_EQ(board->HoleToPoint({2, 3}), kWorkAreaOrigin + CPoint16(14 + 45, 16 + 30));
    struct Case {
        // Measured from hole {5, 5}. With a pitch of 15 the nearest hole wins: 7 to the right
        // stays, 8 reaches column 6, and 8 upwards reaches row 4.
        CPoint16 offset;
        CircuitBoardPosition hole;
    } cases[] = {{{0, 0}, {5, 5}}, {{7, 7}, {5, 5}}, {{8, 0}, {5, 6}}, {{-8, -8}, {4, 4}}, {{0, -8}, {4, 5}}};
    for (const Case& c : cases) {
        CircuitBoardPosition hole;
        ASSERT_EQ(board->SnapToHole(board->HoleToPoint({5, 5}) + c.offset, &hole), 1);
        EXPECT_EQ(hole, c.hole);
    }
    CircuitBoardPosition hole;
    // Rounding does not reach outside the grid: 7 left of the first column is refused, and the
    // position is reset to none.
    EXPECT_EQ(board->SnapToHole(board->HoleToPoint({0, 0}) - CPoint16(7, 0), &hole), 0);
    EXPECT_EQ(hole, kNoPosition);
}

TYPED_TEST(LabBoardPort, ConnectorsJoinTheirHolesAndLeaveThem)
{
    CircuitBoardPort* board = this->port;
    TestResistorPart part{100};
    ASSERT_TRUE(part.PlaceOn(board, {3, 6}, {3, 9}));
    EXPECT_EQ(part.GetBoard(), board);
    ENetWorkNode* node = board->FindHoleNode({3, 6});
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(part.ConnectorList()[0]->GetNode(), node);
    EXPECT_NE(board->GetCircuitNodeAt({3, 6}), nullptr);
    EXPECT_NE(board->GetCircuitNodeAt({3, 6}), board->GetCircuitNodeAt({3, 9}));
    // A leg over a taken hole of its own part does not go on twice.
    TestResistorPart other{100};
    EXPECT_TRUE(other.PlaceOn(board, {3, 9}, {6, 9}));
    // Two parts in one hole share its node, so {3, 9} must survive the first part's removal and go
    // with the second's.
    EXPECT_EQ(other.ConnectorList()[0]->GetNode(), board->FindHoleNode({3, 9}));
    ASSERT_TRUE(part.SetOnBoard(0));
    EXPECT_EQ(board->FindHoleNode({3, 6}), nullptr);
    EXPECT_NE(board->FindHoleNode({3, 9}), nullptr);
    ASSERT_TRUE(other.SetOnBoard(0));
    EXPECT_EQ(board->FindHoleNode({3, 9}), nullptr);
    EXPECT_EQ(board->GetCircuitNodeAt({6, 9}), nullptr);
}

TYPED_TEST(LabBoardPort, ACellDrivesItsLoadAndTwoInSeriesDriveMore)
{
    CircuitBoardPort* board = this->port;
    ::Battery* cell = this->PlaceBattery(1, {2, 5});
    ASSERT_NE(cell, nullptr);
    TestResistorPart load(10);
    ASSERT_TRUE(load.PlaceOn(board, {2, 5}, {2, 2}));
    board->SolveNow();
    // The cell's 1.5 V divides over the load's 10 and another 0.5 in series, about 1.43 V across
    // the load.
    EXPECT_NEAR(this->VoltageBetween({2, 5}, {2, 2}), 1.5 * 10 / 10.5, 1e-4);
    EXPECT_GT(load.updates, 0) << "the solution reached the load";

    // The load comes off the single cell so that it can span both, from {2, 8} to {2, 2}.
    load.SetOnBoard(0);
    ::Battery* second = this->PlaceBattery(1, {2, 8});
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(load.PlaceOn(board, {2, 8}, {2, 2}));
    board->SolveNow();
    // Both voltages and both series resistances add up: 3.0 V over 10 + 1, about 2.73 V across the
    // load.
    EXPECT_NEAR(this->VoltageBetween({2, 8}, {2, 2}), 3.0 * 10 / 11, 1e-3);
    load.SetOnBoard(0);
    delete second;
    delete cell;
    // Deleting a battery that is still on the board also takes its legs out of their holes.
    EXPECT_EQ(board->FindHoleNode({2, 5}), nullptr);
}

TYPED_TEST(LabBoardPort, MarksAndTheHighlight)
{
    CircuitBoardPort* board = this->port;
    board->MarkHole({1, 1});
    board->MarkHole({1, 2});
    board->HighlightHole({4, 4});
    EXPECT_EQ(board->GetHighlightedHole(), CircuitBoardPosition(4, 4));
    // There is one highlight at a time, so a second replaces the first without an unhighlight
    // between.
    board->HighlightHole({5, 5});
    EXPECT_EQ(board->GetHighlightedHole(), CircuitBoardPosition(5, 5));
    board->ClearHoleMarks();
    board->UnhighlightHole();
    EXPECT_EQ(board->GetHighlightedHole(), kNoPosition);
    // Unhighlighting with nothing highlighted changes nothing.
    board->UnhighlightHole();
    EXPECT_EQ(board->GetHighlightedHole(), kNoPosition);
}

TYPED_TEST(LabBoardPort, APartOutsideTheBoardIsNotOnIt)
{
    CircuitBoardPort* board = this->port;
    this->supplies.emplace_back(CreateSupply({partrec::code::kBTY, 1, 4}, 0));
    // Being on the board's parts layer is not enough; the position decides whether the board
    // contains the part.
    CircuitBinPart* part = this->supplies.back()->CreatePartAt(board->GetLayer(kBoardLayerParts), CPoint16(20, 400), 0);
    EXPECT_FALSE(board->ContainsItem(part));
    EXPECT_FALSE(part->PrepareDrop(board));
    part->SetPosition(board->HoleToPoint({6, 6}));
    EXPECT_TRUE(board->ContainsItem(part));
    // The part was moved but never set on the board, so the test still has to delete it, before
    // its supply goes.
    delete part;
}

} // namespace
