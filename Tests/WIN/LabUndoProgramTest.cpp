// Undo, Clear all, Ideas and group moves in the whole program: the lab on
// the dummy drivers with a stepped clock whose every new tick moves the
// scripted pointer on. The first idea lights its bulb; Undo takes it away,
// a second Undo brings it back; Clear all and Undo; a Ctrl band round the
// circuit carries it to other holes, back when half of it is off the
// board; a band round the bulb drops it off the board into the bin; and
// Ideas steps to the next idea.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Foundation/DataWriter.h"
#include "Platform/VirtualKeys.h"
#include "Ruvuzivi/Parts/CircuitBoardPart.h"
#include "Ruvuzivi/Parts/CircuitLabPort.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Parts/Connector.h"
#include "Ruvuzivi/Parts/LightBulb.h"
#include "Ruvuzivi/Parts/Records/PartRecords.h"
#include "Ruvuzivi/Workbench/BoardCommandButtons.h"
#include "Ruvuzivi/Workbench/CircuitBoard.h"
#include "Ruvuzivi/Workbench/CircuitBoardSelection.h"
#include "Ruvuzivi/Workbench/CircuitBuilder.h"
#include "Ruvuzivi/Workbench/CircuitWire.h"
#include "Ruvuzivi/Workbench/CircuitWireLayout.h"
#include "Ruvuzivi/Workbench/ElectricityModule.h"
#include "Support/TestBoard.h"
#include "WholeProgram.h"

namespace {

using Hole = CircuitBoardPosition;
using Bytes = std::vector<uint8_t>;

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

class LabUndoProgram : public wintest::WholeProgram {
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

    // The middle of a toolbar button.
    static CPoint16 Middle(EFilmStrip* button)
    {
        const CRect16 frame = button->GetFrameRect();
        return CPoint16((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
    }
    void Click(EFilmStrip* button)
    {
        Press(Middle(button), {});
        Tick(30);
    }
    LightBulb* Bulb() const
    {
        for (CircuitPart* part : board->GetParts())
            if (auto* bulb = dynamic_cast<LightBulb*>(part))
                return bulb;
        return nullptr;
    }
    bool Lit() const
    {
        LightBulb* bulb = Bulb();
        return bulb && bulb->GetRow() > 0;
    }
    Bytes Saved()
    {
        std::unique_ptr<DataWriter> slot;
        board->SaveState(slot);
        return Bytes(slot->Data(), slot->Data() + slot->Size());
    }
    // The middle of the bulb's picture, where a press carries the group.
    CPoint16 OnBulb() const
    {
        const CRect16 r = Bulb()->GetOpaqueRect();
        return CPoint16((r.left + r.right) / 2, (r.top + r.bottom) / 2);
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

TEST_F(LabUndoProgram, UndoClearAllIdeasAndGroupMoves)
{
    IdeasButton* ideas = ElectricityModule::GetInstance()->GetIdeasButton();
    ASSERT_NE(ideas, nullptr);
    ASSERT_GE(ideas->GetIdeas().size(), 2u);

    // The first idea: a bulb and a battery, labelled, and the bulb lit.
    Click(ideas);
    EXPECT_EQ(ideas->GetIndex(), 0);
    ASSERT_NE(Bulb(), nullptr);
    EXPECT_FALSE(board->GetFloaters().empty());
    EXPECT_TRUE(Lit());
    const Bytes idea = Saved();

    // Undo: the board before the idea, empty; Undo again: the idea back.
    Click(builder->GetUndoButton());
    EXPECT_EQ(Bulb(), nullptr);
    EXPECT_TRUE(board->GetFloaters().empty());
    Click(builder->GetUndoButton());
    EXPECT_EQ(Saved(), idea);
    EXPECT_TRUE(Lit());

    // Clear all, and Undo brings the circuit back.
    Click(builder->GetClearAllButton());
    EXPECT_TRUE(board->GetParts().empty());
    EXPECT_EQ(wires->WireCount(), 0);
    Click(builder->GetUndoButton());
    EXPECT_EQ(Saved(), idea);
    EXPECT_TRUE(Lit());

    // A Ctrl band round the whole circuit.
    const CRect16 frame = board->GetFrameRect();
    const CPoint16 from(frame.left + 3, frame.top + 3);
    const CPoint16 to(frame.right - 3, frame.bottom - 3);
    Press(from, {from + CPoint16(10, 10), to}, kModifierControl);
    CircuitBoardRectangularSelection* selection = board->GetSelection();
    ASSERT_EQ(selection->GetParts().size(), 2u);
    ASSERT_NE(selection->GetWireDragEditor(), nullptr);

    // Carried one hole to the right: on new holes, and still lit.
    const Hole bulbHole = Bulb()->FirstConnector()->GetHolePosition();
    Press(OnBulb(), {OnBulb() + CPoint16(8, 0), OnBulb() + CPoint16(15, 0)});
    Tick(30);
    EXPECT_EQ(Bulb()->FirstConnector()->GetHolePosition(), Hole(bulbHole.mRow, bulbHole.mColumn + 1));
    EXPECT_TRUE(Lit());
    const Bytes moved = Saved();
    EXPECT_NE(moved, idea);

    // Half of it past the bottom of the board: refused, all back.
    Press(OnBulb(), {OnBulb() + CPoint16(0, 100), OnBulb() + CPoint16(0, 240)});
    Tick(30);
    EXPECT_EQ(Bulb()->FirstConnector()->GetHolePosition(), Hole(bulbHole.mRow, bulbHole.mColumn + 1));
    EXPECT_TRUE(Lit());

    // A band round the bulb alone, dropped wholly off the board over the
    // bin: the bulb goes back to its pile, its wires stay.
    const CRect16 around = Bulb()->GetOpaqueRect();
    const CPoint16 corner(around.left - 2, around.top - 2);
    Press(corner, {corner + CPoint16(8, 8), CPoint16(around.right + 2, around.bottom + 2)}, kModifierControl);
    ASSERT_EQ(selection->GetParts().size(), 1u);
    const int32_t wiresBefore = wires->WireCount();
    const CPoint16 grip = OnBulb();
    Press(grip, {grip - CPoint16(100, 0), CPoint16(int16_t{40}, grip.y)});
    Tick(30);
    EXPECT_EQ(Bulb(), nullptr);
    EXPECT_EQ(wires->WireCount(), wiresBefore);
    EXPECT_FALSE(Lit());

    // Ideas again: the second idea, with its cards.
    Click(ideas);
    EXPECT_EQ(ideas->GetIndex(), 1);
    EXPECT_FALSE(board->GetFloaters().empty());
    EXPECT_TRUE(Lit());
}

} // namespace
