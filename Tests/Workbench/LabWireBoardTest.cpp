// SPDX-License-Identifier: GPL-3.0-or-later
// Wires on the lab's own board under the circuit builder: the holes a
// locked wire refuses, legs that cut a wire, the electron balls stepping
// after every solution, and the electron-ball button.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "Parts/PartCircuits.h"
#include "Ruvuzivi/Parts/Connector.h"
#include "Ruvuzivi/Workbench/CircuitBoard.h"
#include "Ruvuzivi/Workbench/CircuitBuilder.h"
#include "Ruvuzivi/Workbench/CircuitWire.h"
#include "Ruvuzivi/Workbench/CircuitWireLayout.h"
#include "Ruvuzivi/Workbench/ElectronBallToggleButton.h"
#include "Platform/KeyboardState.h"
#include "Platform/VirtualKeys.h"

namespace {

using Hole = CircuitBoardPosition;

class LabWireBoard : public partstest::PartCircuits {
protected:
    // The lab's own file and module 8's, where the palette and the lit
    // electron-ball button live.
    void WriteLabModule(const std::filesystem::path& local) override
    {
        PartCircuits::WriteLabModule(local);
        std::filesystem::copy_file(std::filesystem::path(ZARAVI_TEST_DATA_DIR) / "Zaravi8.res", local / "Zaravi8.res",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PartCircuits::SetUp());
        builder = std::make_unique<CircuitBuilder>(partstest::gLab->root, CPoint16(168, 3), 100, 0);
        lab = builder->CreateBoard(1);
        builder->SetToolsEnabled(1);
        wires = lab->GetWireLayout();
    }
    void TearDown() override
    {
        legs.clear();
        builder.reset();
        PartCircuits::TearDown();
    }
    // A test resistor between two holes of the lab's board.
    testsupport::TestResistorPart* Legs(Hole a, Hole b, double ohms = 10)
    {
        legs.push_back(std::make_unique<testsupport::TestResistorPart>(ohms));
        EXPECT_TRUE(legs.back()->PlaceOn(lab, a, b));
        return legs.back().get();
    }
    std::unique_ptr<CircuitBuilder> builder;
    CircuitBoard* lab = nullptr;
    CircuitWireLayout* wires = nullptr;
    std::vector<std::unique_ptr<testsupport::TestResistorPart>> legs;
};

TEST_F(LabWireBoard, ALockedWireRefusesItsInnerHoles)
{
    ASSERT_NE(wires->CreateWire({2, 2}, {2, 8}, 0, 0, kSelected), nullptr);
    ASSERT_NE(wires->CreateWire({5, 2}, {5, 8}, 0, 0, kNotSelected), nullptr);
    const struct {
        Hole hole;
        int16_t snaps;
    } cases[] = {{{2, 5}, 0}, {{2, 3}, 0}, {{2, 2}, 1}, {{2, 8}, 1}, {{5, 5}, 1}, {{3, 5}, 1}};
    for (const auto& c : cases) {
        Hole found = kNoPosition;
        EXPECT_EQ(lab->SnapToHole(lab->HoleToPoint(c.hole) + CPoint16(2, -3), &found), c.snaps)
            << c.hole.mRow << ", " << c.hole.mColumn;
        EXPECT_EQ(found, c.hole);
    }
}

TEST_F(LabWireBoard, ALegCutsAWireButAWireEndDoesNot)
{
    ASSERT_NE(wires->CreateWire({4, 1}, {4, 9}, 0, 0, kNotSelected), nullptr);
    // Another wire ending inside it, as lab data may have it: both stay.
    ASSERT_NE(wires->CreateWire({4, 5}, {8, 5}, 0, 0, kNotSelected), nullptr);
    EXPECT_EQ(wires->WireCount(), 2);
    // A part's leg in an inner hole: the wire becomes two meeting there.
    Legs({4, 3}, {9, 3});
    EXPECT_EQ(wires->WireCount(), 3);
    EXPECT_NE(wires->FindWireBetween({4, 1}, {4, 3}), nullptr);
    EXPECT_NE(wires->FindWireBetween({4, 3}, {4, 9}), nullptr);
    EXPECT_EQ(lab->CountConnectorsAt({4, 3}), 3);
}

TEST_F(LabWireBoard, EverySolutionStepsTheBalls)
{
    // A 9 V battery on the lab's board, its + wired along row 3 to a
    // resistor back to its -.
    CircuitPartSupply* supply = BatterySupplyOf(3);
    ASSERT_NE(supply, nullptr);
    const partrec::SConnectorEntry& leg = supply->GetAppearance().connectors.front();
    CircuitBinPart* cell =
        supply->CreatePartAt(lab->GetLayer(kBoardLayerParts), lab->HoleToPoint({10, 2}) - CPoint16(leg.x, leg.y), 0);
    owned.push_back(cell);
    ASSERT_TRUE(cell->PrepareDrop(lab) && cell->SetOnBoard(1));
    const Hole plus = HoleOf(cell, 1);
    const Hole minus = HoleOf(cell, 2);
    CircuitWire* wire = wires->CreateWire(plus, {plus.mRow, 20}, 0, 0, kNotSelected);
    ASSERT_NE(wire, nullptr);
    Legs({plus.mRow, 20}, minus, 3);
    builder->ShowElectronBalls(0);
    lab->SolveNow();
    EXPECT_GT(std::fabs(wire->GetCurrent()), 1.0);
    EXPECT_EQ(wire->BallsDrawn(), 1);
    builder->HideElectronBalls();
    EXPECT_EQ(wire->BallsDrawn(), 0);
    lab->SolveNow();
    EXPECT_EQ(wire->BallsDrawn(), 0);
}

TEST_F(LabWireBoard, TheButtonTakesCtrlFromItsClick)
{
    ElectronBallToggleButton* button = builder->GetElectronBallButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetResourceId(), kBallsOffPicture);
    // Ctrl held at the click, let go before the command runs: mode 1.
    button->Execute(kModifierControl);
    EXPECT_TRUE(builder->AreElectronBallsShown());
    EXPECT_EQ(builder->GetElectronBallMode(), 1);
    EXPECT_EQ(wires->BallMode(), 1);
    EXPECT_EQ(button->GetResourceId(), kBallsOnPicture);
    int16_t help = 0;
    button->GetHelpIndex(help);
    EXPECT_EQ(help, kHelpHideBalls);
    // A mode-0 request while they move changes nothing.
    builder->ShowElectronBalls(0);
    EXPECT_EQ(builder->GetElectronBallMode(), 1);
    button->Execute(0);
    EXPECT_FALSE(builder->AreElectronBallsShown());
    EXPECT_FALSE(wires->BallsShown());
    EXPECT_EQ(button->GetResourceId(), kBallsOffPicture);
    button->GetHelpIndex(help);
    EXPECT_EQ(help, kHelpShowBalls);
    // Ctrl down only by the time the command runs: mode 0.
    platform::SetKeyDown(platform::kVkControl, true);
    button->Execute(0);
    platform::SetKeyDown(platform::kVkControl, false);
    EXPECT_EQ(builder->GetElectronBallMode(), 0);
    EXPECT_TRUE(wires->BallsShown());
    builder->SetToolsEnabled(0);
    EXPECT_TRUE(button->IsDisabled());
}

} // namespace
