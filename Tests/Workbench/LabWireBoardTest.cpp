// SPDX-License-Identifier: GPL-3.0-or-later
// Wires on the lab's own board under the circuit builder: the holes a
// locked wire refuses, legs that cut a wire, the electron balls stepping
// after every solution, and the electron-ball button.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "Engine/Display/BitmapRoutines.h"
#include "Engine/Display/SpriteCalls.h"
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
    // The 9 V battery on the lab's board, its first leg in hole (10, 2).
    void PlaceNineVoltCell(CircuitBinPart*& cell)
    {
        CircuitPartSupply* supply = BatterySupplyOf(3);
        ASSERT_NE(supply, nullptr);
        const partrec::SConnectorEntry& leg = supply->GetAppearance().connectors.front();
        cell = supply->CreatePartAt(lab->GetLayer(kBoardLayerParts), lab->HoleToPoint({10, 2}) - CPoint16(leg.x, leg.y),
                                    0);
        owned.push_back(cell);
        ASSERT_TRUE(cell->PrepareDrop(lab) && cell->SetOnBoard(1));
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
    CircuitBinPart* cell = nullptr;
    ASSERT_NO_FATAL_FAILURE(PlaceNineVoltCell(cell));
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

namespace {

std::vector<uint8_t> BitmapBytes(int16_t picture)
{
    CRect16 r;
    GetBitmapRect(&r, picture);
    const uint8_t* bits = GetSpriteBits(picture);
    const size_t row = size_t(GetSpriteRowBytes(picture));
    std::vector<uint8_t> out;
    for (int y = 0; y < r.Height(); ++y)
        out.insert(out.end(), bits + size_t(y) * row, bits + size_t(y) * row + size_t(r.Width()));
    ReleaseSpriteBits(picture);
    return out;
}

// Every wire drawn anew, oldest first, on an empty picture: what a step
// that draws the whole wire picture again leaves.
std::vector<uint8_t> DrawnWhole(CircuitWireLayout* wires)
{
    CRect16 r;
    GetBitmapRect(&r, wires->GetPicture());
    const int16_t picture = NewBitmap(r.Width(), r.Height(), 1);
    FillBitmap(picture, 0, 0);
    const std::vector<CircuitWire*> newestFirst = wires->Wires();
    for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it) {
        if ((*it)->BallsDrawn())
            (*it)->DrawBalls(picture, wires->IsSchematic(), wires->BallMode(), kScreenRect);
        else
            (*it)->DrawPlain(picture, wires->IsSchematic(), kScreenRect);
    }
    std::vector<uint8_t> bytes = BitmapBytes(picture);
    DeleteSprite(picture);
    return bytes;
}

} // namespace

// The balls' steps draw anew only the wires whose balls moved, or that
// took or left their balls; the picture is at every step what drawing all
// of it anew gives: wires crossing, meeting, at the picture's edge, with
// balls and plain, in both views and both ball modes.
TEST_F(LabWireBoard, EachBallStepLeavesThePictureAsDrawingItAllAnew)
{
    CircuitBinPart* cell = nullptr;
    ASSERT_NO_FATAL_FAILURE(PlaceNineVoltCell(cell));
    const Hole plus = HoleOf(cell, 1);
    const Hole minus = HoleOf(cell, 2);
    // Two branches of different currents, a dangling wire to the board's
    // first row and one across them that carries nothing.
    ASSERT_NE(wires->CreateWire(plus, {plus.mRow, 20}, 0, 0, kNotSelected), nullptr);
    Legs({plus.mRow, 20}, minus, 3);
    ASSERT_NE(wires->CreateWire(plus, {2, plus.mColumn}, 0, 0, kNotSelected), nullptr);
    ASSERT_NE(wires->CreateWire({2, plus.mColumn}, {2, 17}, 0, 0, kNotSelected), nullptr);
    Legs({2, 17}, minus, 1);
    ASSERT_NE(wires->CreateWire({plus.mRow, 6}, {0, 6}, 0, 0, kNotSelected), nullptr);
    ASSERT_NE(wires->CreateWire({0, 0}, {int16_t(plus.mRow + 2), 15}, 0, 0, kNotSelected), nullptr);
    ASSERT_NE(wires->CreateWire({1, 10}, {1, 14}, 0, 0, kNotSelected), nullptr);
    lab->SolveNow();

    struct View {
        int16_t schematic;
        int16_t mode;
    };
    for (const View v : {View{0, 0}, View{1, 1}, View{0, 1}, View{1, 0}}) {
        SCOPED_TRACE(::testing::Message() << "schematic " << v.schematic << ", mode " << v.mode);
        if (v.schematic)
            wires->ShowSchematic();
        else
            wires->ShowReal();
        builder->ShowElectronBalls(v.mode);
        wires->ShowBalls(v.mode);
        lab->SolveNow();
        int moved = 0;
        for (int tick = 0; tick < 150; ++tick) {
            const std::vector<CircuitWire*> all = wires->Wires();
            std::vector<CPoint16> phases;
            for (CircuitWire* w : all)
                phases.push_back(w->GetBallPhase());
            AdvanceToNextTick();
            wires->StepElectronBalls();
            for (size_t i = 0; i < all.size(); ++i)
                moved += all[i]->GetBallPhase() == phases[i] ? 0 : 1;
            ASSERT_EQ(BitmapBytes(wires->GetPicture()), DrawnWhole(wires)) << "tick " << tick;
        }
        // The balls did move, on more than one wire.
        EXPECT_GT(moved, 6);
        int withBalls = 0;
        for (CircuitWire* w : wires->Wires())
            withBalls += w->BallsDrawn();
        EXPECT_GE(withBalls, 3);
        EXPECT_LT(withBalls, wires->WireCount());
    }
}
