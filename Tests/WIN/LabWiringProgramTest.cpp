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
#include "WholeProgram.h"

namespace {

using Hole = CircuitBoardPosition;

struct Step {
    CPoint16 at;
    bool down;
};

// The stepped clock of the program, which at every new tick it sleeps into
// takes the pointer's next step.
class ScriptedClock : public platform::Clock {
public:
    explicit ScriptedClock(platform::Clock& under) : mUnder(under) {}
    uint64_t Milliseconds() override { return mUnder.Milliseconds(); }
    void Sleep(uint32_t ms) override
    {
        const uint64_t before = mUnder.Milliseconds() * 60 / 1000;
        mUnder.Sleep(ms);
        if (mUnder.Milliseconds() * 60 / 1000 != before && !steps.empty()) {
            const Step step = steps.front();
            steps.pop_front();
            platform::SetMousePosition(step.at.x, step.at.y);
            platform::SetKeyDown(platform::kVkLButton, step.down);
        }
    }
    std::deque<Step> steps;

private:
    platform::Clock& mUnder;
};

class LabWiringProgram : public wintest::WholeProgram {
protected:
    void SetUp() override
    {
        SetPartSoundRecorder([this](int16_t id) { sounds.push_back(id); });
        engine.SafeInit();
        ASSERT_TRUE(engine.IsInitComplete());
        engine.SafePaint();
        ASSERT_EQ(engine.GetCurrentModule(), 2);
        display = dynamic_cast<CDisplayEngine*>(&engine.GetDisplay());
        ASSERT_NE(display, nullptr);
        // The board slides in; the tools come alive once it is open.
        for (int i = 0; i < 600 && !(CircuitBuilder::GetInstance() && CircuitBuilder::GetInstance()->AreToolsEnabled());
             ++i)
            Tick();
        builder = CircuitBuilder::GetInstance();
        ASSERT_NE(builder, nullptr);
        ASSERT_TRUE(builder->AreToolsEnabled());
        board = builder->GetCurrentBoardOrNull();
        ASSERT_NE(board, nullptr);
        wires = board->GetWireLayout();
    }
    void TearDown() override
    {
        extra.reset();
        SetPartSoundRecorder(nullptr);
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
    // A part of the kind on the board, its first leg in the hole.
    CircuitBinPart* Place(int32_t code, int16_t variant, Hole hole)
    {
        supplies.emplace_back(CreateSupply({code, variant, 1}, 0));
        CircuitPartSupply* supply = supplies.back().get();
        if (!supply)
            return nullptr;
        const partrec::SConnectorEntry& leg = supply->GetAppearance().connectors.front();
        CircuitBinPart* part = supply->CreatePartAt(board->GetLayer(kBoardLayerParts),
                                                    board->HoleToPoint(hole) - CPoint16(leg.x, leg.y), 0);
        if (!part->PrepareDrop(board) || !part->SetOnBoard(1))
            return nullptr;
        return part;
    }
    static Hole HoleOf(CircuitPart* part, int16_t terminal)
    {
        for (Connector* leg : part->ConnectorList())
            if (leg->GetTerminalIndex() == terminal)
                return leg->GetHolePosition();
        return kNoPosition;
    }
    // A press at the point, handed to the program as its click, that the
    // script then carries through the points and lets go at the last.
    void Press(CPoint16 at, std::vector<CPoint16> through, int16_t modifiers = 0)
    {
        script.steps.clear();
        for (CPoint16 p : through)
            for (int i = 0; i < 3; ++i)
                script.steps.push_back({p, true});
        if (!through.empty())
            script.steps.push_back({through.back(), false});
        else
            script.steps.push_back({at, false});
        platform::SetMousePosition(at.x, at.y);
        platform::SetKeyDown(platform::kVkLButton, true);
        if (modifiers & kModifierControl)
            platform::SetKeyDown(platform::kVkControl, true);
        engine.SafeMouseDownAt(at);
        platform::SetKeyDown(platform::kVkControl, false);
        platform::SetKeyDown(platform::kVkLButton, false);
        script.steps.clear();
    }
    void DragWire(Hole from, Hole to)
    {
        const CPoint16 a = board->HoleToPoint(from);
        const CPoint16 b = board->HoleToPoint(to);
        Press(a, {a + CPoint16(5, 5), CPoint16((a.x + b.x) / 2, (a.y + b.y) / 2), b});
    }
    bool WirePixelAt(CPoint16 p)
    {
        const uint8_t index = display->GetWorkPage().GetPixelXY(p.x, p.y);
        return index >= 26 && index <= 31;
    }

    // Pixels of the ramp's six shades along the row of a horizontal run.
    int CountAlong(Hole from, Hole to, uint8_t firstShade)
    {
        const CPoint16 a = board->HoleToPoint(from);
        const CPoint16 b = board->HoleToPoint(to);
        int count = 0;
        for (int16_t x = std::min(a.x, b.x); x <= std::max(a.x, b.x); ++x) {
            const uint8_t index = display->GetWorkPage().GetPixelXY(x, a.y);
            count += index >= firstShade && index < firstShade + 6 ? 1 : 0;
        }
        return count;
    }

    ScriptedClock script{clock};
    platform::ScopedClock scripted{script};
    CDisplayEngine* display = nullptr;
    CircuitBuilder* builder = nullptr;
    CircuitBoard* board = nullptr;
    CircuitWireLayout* wires = nullptr;
    std::vector<int16_t> sounds;
    std::vector<std::unique_ptr<CircuitPartSupply>> supplies;
    std::unique_ptr<testsupport::TestResistorPart> extra;
};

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

} // namespace
