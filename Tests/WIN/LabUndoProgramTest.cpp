// SPDX-License-Identifier: GPL-3.0-or-later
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
#include "LabProgram.h"

namespace {

using Bytes = std::vector<uint8_t>;

class LabUndoProgram : public wintest::LabProgram {
protected:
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
