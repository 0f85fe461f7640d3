// SPDX-License-Identifier: GPL-3.0-or-later
// Wiring in the whole program: the lab on the dummy drivers with a stepped
// clock whose every new tick moves the scripted pointer on. A battery and
// a bulb lie on the lab's board; presses dragged from hole to hole lay the
// wires that light the bulb, a drag across an occupied hole lays two, a
// click in delete mode takes one away, and the electron-ball button sets
// the balls moving, the other way with Ctrl.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <vector>

#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Platform/VirtualKeys.h"
#include "Ruvuzivi/Parts/CircuitBoardPart.h"
#include "Ruvuzivi/Parts/CircuitLabPort.h"
#include "Ruvuzivi/Parts/Capacitor.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Parts/Connector.h"
#include "Ruvuzivi/Parts/LightBulb.h"
#include "Ruvuzivi/Parts/Records/PartRecords.h"
#include "Ruvuzivi/Workbench/CircuitBoard.h"
#include "Ruvuzivi/Workbench/CircuitBuilder.h"
#include "Ruvuzivi/Workbench/CircuitWire.h"
#include "Ruvuzivi/Workbench/CircuitWireLayout.h"
#include "Ruvuzivi/Workbench/ElectronBallToggleButton.h"
#include "Support/TestBoard.h"
#include "LabProgram.h"

namespace {

class LabWiringProgram : public wintest::LabProgram {};

TEST_F(LabWiringProgram, WiresLightTheBulbAndTheBallsRun)
{
    CircuitBinPart* battery = Place(partrec::code::kBTY, 2, {4, 3});
    auto* bulb = dynamic_cast<LightBulb*>(Place(partrec::code::kLIT, 1, {4, 16}));
    ASSERT_TRUE(battery && bulb);
    // Each part's upper leg is wired over the top of the board to the
    // other part's upper leg, the lower legs under the bottom: two runs
    // of three straight wires each, across free holes only.
    Hole batteryTop = HoleOf(battery, 1), batteryBottom = HoleOf(battery, 2);
    Hole bulbTop = HoleOf(bulb, 1), bulbBottom = HoleOf(bulb, 2);
    if (batteryBottom.mRow < batteryTop.mRow)
        std::swap(batteryTop, batteryBottom);
    if (bulbBottom.mRow < bulbTop.mRow)
        std::swap(bulbTop, bulbBottom);
    const Hole topLeft{1, batteryTop.mColumn}, topRight{1, bulbTop.mColumn};
    const Hole bottomLeft{15, batteryBottom.mColumn}, bottomRight{15, bulbBottom.mColumn};
    sounds.clear();
    DragWire(batteryTop, topLeft);
    DragWire(topLeft, topRight);
    DragWire(topRight, bulbTop);
    EXPECT_EQ(bulb->GetRow(), 0);
    DragWire(bulbBottom, bottomRight);
    DragWire(bottomRight, bottomLeft);
    DragWire(bottomLeft, batteryBottom);
    EXPECT_EQ(wires->WireCount(), 6);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), kSoundWireLaid), 6);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), kSoundWireStarted), 6);
    Tick(30);
    EXPECT_GT(bulb->GetRow(), 0) << "the bulb lights";
    // The wires' pixels on the screen, half way along each run across.
    const CPoint16 across1 = board->HoleToPoint({1, static_cast<int16_t>((topLeft.mColumn + topRight.mColumn) / 2)});
    const CPoint16 across2 =
        board->HoleToPoint({15, static_cast<int16_t>((bottomLeft.mColumn + bottomRight.mColumn) / 2)});
    EXPECT_TRUE(WirePixelAt(across1));
    EXPECT_TRUE(WirePixelAt(across2));

    // Across a hole a part's leg holds: two wires meeting there.
    extra = std::make_unique<testsupport::TestResistorPart>(100);
    ASSERT_TRUE(extra->PlaceOn(board, {19, 10}, {20, 10}));
    DragWire({19, 6}, {19, 14});
    EXPECT_NE(wires->FindWireBetween({19, 6}, {19, 10}), nullptr);
    EXPECT_NE(wires->FindWireBetween({19, 10}, {19, 14}), nullptr);
    EXPECT_EQ(wires->WireCount(), 8);

    // Delete mode: a click on the first wire across, and the bulb goes dark.
    ::SetEditMode(kEditModeDelete);
    Press(across1, {});
    ::SetEditMode(kEditModeMove);
    EXPECT_EQ(wires->FindWireBetween(topLeft, topRight), nullptr);
    Tick(30);
    EXPECT_EQ(bulb->GetRow(), 0) << "the bulb is dark again";
    DragWire(topLeft, topRight);
    Tick(30);
    EXPECT_GT(bulb->GetRow(), 0);

    // The electron-ball button: balls on, moving with the next solutions.
    ElectronBallToggleButton* button = builder->GetElectronBallButton();
    const CRect16 frame = button->GetFrameRect();
    const CPoint16 onButton((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
    Press(onButton, {});
    Tick(2);
    EXPECT_TRUE(wires->BallsShown());
    EXPECT_EQ(wires->BallMode(), 0);
    CircuitWire* run = wires->FindWireBetween(topLeft, topRight);
    ASSERT_NE(run, nullptr);
    Tick(8);
    EXPECT_EQ(run->BallsDrawn(), 1);
    const CPoint16 phase = run->GetBallPhase();
    Tick(60);
    EXPECT_NE(run->GetBallPhase(), phase) << "the balls moved on";
    // Blue electrons on the screen, no golden balls.
    constexpr uint8_t kBlue = 32, kGold = 44;
    EXPECT_GT(CountAlong(topLeft, topRight, kBlue), 20);
    EXPECT_EQ(CountAlong(topLeft, topRight, kGold), 0);
    const int16_t before = run->GetBallPhase().x;
    // Off, then on again with Ctrl: the other way.
    Press(onButton, {});
    Tick(2);
    EXPECT_FALSE(wires->BallsShown());
    Press(onButton, {}, kModifierControl);
    Tick(70);
    EXPECT_TRUE(wires->BallsShown());
    EXPECT_EQ(wires->BallMode(), 1);
    EXPECT_EQ(run->BallsDrawn(), 1);
    // The phase keeps stepping as the current says; the balls are drawn
    // from the other end, so on screen they go the other way, golden.
    EXPECT_NE(run->GetBallPhase().x, before);
    EXPECT_GT(CountAlong(topLeft, topRight, kGold), 20);
    EXPECT_EQ(CountAlong(topLeft, topRight, kBlue), 0);
}

TEST_F(LabWiringProgram, ACapacitorChargedThroughTheBulbNeverReadsAboveItsBattery)
{
    // The 4.5 V battery, the bulb and the small capacitor (100 uF, rated
    // 5 V) in series; the last wire closes the circuit. The capacitor
    // charges through the bulb (1.1 ms) far faster than the lab's solutions
    // come, and must settle at the battery's voltage from below, never above
    // it.
    CircuitBinPart* battery = Place(partrec::code::kBTY, 2, {4, 3});
    CircuitBinPart* bulb = Place(partrec::code::kLIT, 1, {4, 16});
    auto* capacitor = dynamic_cast<Capacitor*>(Place(partrec::code::kCAP, 2, {15, 10}));
    ASSERT_TRUE(battery && bulb && capacitor);
    const Hole batteryTop = HoleOf(battery, 1), batteryBottom = HoleOf(battery, 2);
    const Hole bulbLeft = HoleOf(bulb, 1), bulbRight = HoleOf(bulb, 2);
    const Hole capacitorLeft = HoleOf(capacitor, 1), capacitorRight = HoleOf(capacitor, 2);
    ASSERT_LT(batteryTop.mRow, batteryBottom.mRow);
    ASSERT_LT(bulbLeft.mColumn, bulbRight.mColumn);
    ASSERT_LT(capacitorLeft.mColumn, capacitorRight.mColumn);
    DragWire(batteryTop, {1, batteryTop.mColumn});
    DragWire({1, batteryTop.mColumn}, {1, bulbLeft.mColumn});
    DragWire({1, bulbLeft.mColumn}, bulbLeft);
    DragWire(bulbRight, {capacitorRight.mRow, bulbRight.mColumn});
    DragWire({capacitorRight.mRow, bulbRight.mColumn}, capacitorRight);
    DragWire(batteryBottom, {capacitorLeft.mRow, batteryBottom.mColumn});
    ASSERT_EQ(wires->WireCount(), 6);
    Tick(1);
    EXPECT_LT(std::fabs(capacitor->GetModel().GetVoltage()), 0.01) << "not yet charged";
    // The circuit closes.
    DragWire({capacitorLeft.mRow, batteryBottom.mColumn}, capacitorLeft);
    ASSERT_EQ(wires->WireCount(), 7);
    double highest = 0;
    for (int tick = 0; tick < 120; ++tick) {
        Tick(1);
        highest = std::max(highest, std::fabs(capacitor->GetModel().GetVoltage()));
    }
    EXPECT_LE(highest, 4.5 + 1e-6);
    EXPECT_NEAR(std::fabs(capacitor->GetModel().GetVoltage()), 4.5, 0.005);
}

} // namespace
