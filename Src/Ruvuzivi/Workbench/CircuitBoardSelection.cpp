// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/CircuitBoardSelection.h"

#include <algorithm>

#include "Engine/Core/CoreCalls.h"
#include "Foundation/EWeakRef.h"
#include "Ruvuzivi/Parts/CircuitBoardPart.h"
#include "Ruvuzivi/Workbench/CircuitBoard.h"
#include "Ruvuzivi/Workbench/CircuitWire.h"
#include "Ruvuzivi/Workbench/CircuitWireDragEditor.h"
#include "Ruvuzivi/Workbench/CircuitWireLayout.h"
#include "Visual/ECursorManager.h"
#include "Visual/ESoundPlayer.h"

// Gathers the parts and wires that lie inside a rubber band, then drags, drops or deletes them as
// one. AcceptRect fills a list of weak part references and an optional wire editor. A drag lifts
// them off the board in CanDrag, moves and tests them in DragStepQuick, and ends in AcceptDrop;
// when that refuses, Drag puts everything back. The steps share the last frame corner, which gives
// each move its distance, and the flag that says whether a drop is allowed. The board's own
// methods at the end pass calls on when it has a selection.
CircuitBoardRectangularSelection::CircuitBoardRectangularSelection(CircuitBoard* board)
    : EDragRectangularSelection(board, kSelectionColour1, kSelectionColour2), mBoard(board)
{
}

CircuitBoardRectangularSelection::~CircuitBoardRectangularSelection() { mWires.reset(); }

bool CircuitBoardRectangularSelection::HoldsWire(const CircuitWire* wire) const
{
    return mWires && mWires->Holds(wire);
}

void CircuitBoardRectangularSelection::DropWires() { mWires.reset(); }

CPoint16 CircuitBoardRectangularSelection::FrameCorner() const
{
    const CRect16 frame = GetRect();
    return CPoint16(frame.left, frame.top);
}

// Returns plain pointers to the parts that still exist and leaves out references whose part is
// gone. The vector is a copy, so a caller can loop over it while mParts changes.
std::vector<CircuitBoardPart*> CircuitBoardRectangularSelection::GetParts() const
{
    std::vector<CircuitBoardPart*> parts;
    for (const EWeakRef<CircuitBoardPart>& part : mParts)
        if (CircuitBoardPart* live = part.Get())
            parts.push_back(live);
    return parts;
}

// The null test matters: a reference to a part that is gone also yields null and would otherwise
// match a null argument.
bool CircuitBoardRectangularSelection::Holds(const CircuitBoardPart* part) const
{
    return part && std::any_of(mParts.begin(), mParts.end(),
                               [part](const EWeakRef<CircuitBoardPart>& held) { return held.Get() == part; });
}

void CircuitBoardRectangularSelection::Forget(const CircuitBoardPart* part)
{
    mParts.erase(std::remove_if(mParts.begin(), mParts.end(),
                                [part](const EWeakRef<CircuitBoardPart>& held) { return held.Get() == part; }),
                 mParts.end());
}

int16_t CircuitBoardRectangularSelection::AcceptRect(const CRect16& rect)
{
    mParts.clear();
    const std::vector<CircuitPart*>& onBoard = mBoard->GetParts();
    // The board's list is walked from its back, and CanDrag later calls BringToFront in this same
    // order, so the part nearest the front of the list is raised last.
    for (auto it = onBoard.rbegin(); it != onBoard.rend(); ++it) {
        auto* part = dynamic_cast<CircuitBoardPart*>(*it);
        if (!part || (!mIncludeSelected && part->IsSelected()))
            continue;
        const CRect16 opaque = part->GetOpaqueRect();
        // A part counts only when it lies wholly inside: one spanning 10 to 50 against a band from
        // 0 to 40 is cut to 10 to 40, which differs, so it is left out.
        if (!opaque.IsEmpty() && (opaque & rect) == opaque)
            mParts.emplace_back(part);
    }
    DropWires();
    if (CircuitWireLayout* layout = mBoard->GetWireLayout()) {
        const CPoint16 origin = layout->GetLayerOrigin();
        std::vector<CircuitWire*> inside;
        const std::vector<CircuitWire*> wires = layout->Wires();
        for (auto it = wires.rbegin(); it != wires.rend(); ++it) {
            CircuitWire* wire = *it;
            if (!mIncludeSelected && wire->IsSelected())
                continue;
            // A wire lies inside the band when both its ends do (the margin
            // its redraw area keeps round its line is no part of it).
            if (rect.Contains(wire->GetFirstEnd() + origin) && rect.Contains(wire->GetSecondEnd() + origin))
                inside.push_back(wire);
        }
        // The editor is made only when a wire was caught, so a null mWires means that the
        // selection has no wires.
        if (!inside.empty())
            mWires = std::make_unique<CircuitWireDragEditor>(layout, inside, mBoard->GetLayer(kBoardLayerWires));
    }
    if (mParts.empty() && !mWires)
        return 0;
    FitFrame();
    return 1;
}

// Shrinks the frame to the union of what is selected. The first flag keeps the empty starting
// rectangle out of the union, and with nothing to enclose the frame stays as it is.
void CircuitBoardRectangularSelection::FitFrame()
{
    CRect16 frame;
    bool first = true;
    for (CircuitBoardPart* part : GetParts()) {
        const CRect16 opaque = part->GetOpaqueRect();
        frame = first ? opaque : (frame | opaque);
        first = false;
    }
    if (mWires && !mWires->GetOpaqueRect().IsEmpty()) {
        frame = first ? mWires->GetOpaqueRect() : (frame | mWires->GetOpaqueRect());
        first = false;
    }
    if (!first)
        SetRect(frame, 1);
}

// Old marks are cleared even when no drop is allowed, so a group over a bad spot shows none.
void CircuitBoardRectangularSelection::MarkPendingHoles()
{
    mBoard->ClearHoleMarks();
    if (!mDropAllowed)
        return;
    for (CircuitBoardPart* part : GetParts())
        part->MarkPendingHoles();
    if (mWires)
        mWires->MarkHoles();
}

// Moves everything by delta and, when testing, works out afresh whether the whole group may drop.
// After the first refusal the remaining items still move but are no longer tested, as one misfit
// bars the drop.
void CircuitBoardRectangularSelection::MoveParts(CPoint16 delta, bool test)
{
    mDropAllowed = 1;
    for (CircuitBoardPart* part : GetParts()) {
        if (delta != CPoint16(0, 0))
            part->MoveBy(delta);
        if (test && mDropAllowed)
            mDropAllowed = part->TryDrop(mBoard) ? 1 : 0;
    }
    if (mWires) {
        mWires->MoveBy(delta);
        if (test && mDropAllowed)
            mDropAllowed = mWires->AllEndsOnHoles() ? 1 : 0;
    }
}

int16_t CircuitBoardRectangularSelection::CanDrag()
{
    PlayPartSound(kSoundSelectionPickUp);
    ECursorManager::SetCurrentCursor(kCursorCarry);
    // The order must be saved before BringToFront changes it; Drag restores it after a refused
    // drop.
    mOrderBefore = mBoard->GetParts();
    mDropAllowed = 1;
    for (CircuitBoardPart* part : GetParts()) {
        part->SetOnBoard(0);
        part->BringToFront();
        if (mDropAllowed)
            mDropAllowed = part->TryDrop(mBoard) ? 1 : 0;
    }
    if (mWires) {
        mWires->Show();
        mWires->TakeWiresOut();
        mWires->MoveBy(CPoint16(0, 0));
        mDropAllowed = mDropAllowed && mWires->AllEndsOnHoles() ? 1 : 0;
    }
    // Solved once the parts and wires are off the board, so the circuit runs without them during
    // the drag.
    mBoard->SolveNow();
    mLastCorner = FrameCorner();
    MarkPendingHoles();
    Wait(0);
    return 1;
}

int16_t CircuitBoardRectangularSelection::DragStepQuick()
{
    const CPoint16 corner = FrameCorner();
    // The distance is taken from the last step and not from the start of the drag. A corner going
    // from (100, 80) to (104, 77) moves the group by (4, -3).
    MoveParts(corner - mLastCorner, true);
    mLastCorner = corner;
    MarkPendingHoles();
    return 1;
}

// There are three outcomes. An allowed drop settles the group, a frame wholly outside the board
// deletes it, and anything else returns 0, which tells Drag to put the group back.
int16_t CircuitBoardRectangularSelection::AcceptDrop()
{
    ECursorManager::SetCurrentCursor(kCursorMove);
    mBoard->ClearHoleMarks();
    int16_t answer = 0;
    if (mDropAllowed) {
        PlayPartSound(kSoundSelectionDrop);
        for (CircuitBoardPart* part : GetParts())
            part->SettleOnBoard();
        if (mWires) {
            mWires->AlignToHoles();
            mWires->LayWiresBack();
        }
        FitFrame();
        answer = 1;
    } else if ((GetRect() & mBoard->GetFrameRect()).IsEmpty()) {
        PlayPartSound(mBoard->IsSchematic() ? kSoundDeleteSchematic : kSoundDeleteReal);
        DeleteSelection();
        answer = 1;
    }
    // Tested again because DeleteSelection may have dropped the editor just above.
    if (mWires)
        mWires->Hide();
    return answer;
}

int16_t CircuitBoardRectangularSelection::Drag()
{
    // The weak reference shows whether this object outlived the drag; if it did not, no member may
    // be touched afterwards.
    const EWeakRef<EDragRectangularSelection> self(this);
    const int16_t answer = DragSelection(kNullPoint, kScreenRect);
    if (!self.Get() || answer != 0 || IsEmpty())
        return answer;
    // Refused: the frame is home again, and every part goes back with it
    // onto the holes it left.
    PlayPartSound(kSoundSelectionRefused);
    // The frame is back at its start while the parts are still where the last step left them. With
    // a home corner of (100, 80) and a last corner of (140, 90), they move by (-40, -10).
    const CPoint16 delta = FrameCorner() - mLastCorner;
    for (CircuitBoardPart* part : GetParts()) {
        part->MoveBy(delta);
        part->PrepareDrop(mBoard);
        part->SetOnBoard(1);
    }
    mBoard->RestorePartOrder(mOrderBefore);
    if (mWires) {
        mWires->MoveBy(delta);
        mWires->LayWiresBack(true);
    }
    mLastCorner = FrameCorner();
    mBoard->SolveNow();
    return answer;
}

int16_t CircuitBoardRectangularSelection::DeleteSelection()
{
    if (IsEmpty() && !mWires)
        return 0;
    const std::vector<CircuitBoardPart*> parts = GetParts();
    // The list is emptied before any part is removed, so the selection no longer holds a part
    // while it leaves the board. The loop runs over the copy taken above.
    mParts.clear();
    for (CircuitBoardPart* part : parts)
        part->RemoveFromBoard();
    if (mWires)
        mWires->TakeWiresOut();
    DropWires();
    Clear();
    return 1;
}

// Only forgets what was selected; unlike DeleteSelection, it does not take the parts and wires off
// the board.
void CircuitBoardRectangularSelection::ClearSelection()
{
    mParts.clear();
    DropWires();
    Clear();
}

// ---- the board's side ----

int16_t CircuitBoard::IsInSelection(CircuitBoardPart* part) { return mSelection && mSelection->Holds(part) ? 1 : 0; }

int16_t CircuitBoard::IsWireInSelection(CircuitWire* wire)
{
    return mSelection && mSelection->HoldsWire(wire) ? 1 : 0;
}

void CircuitBoard::ClearSelection()
{
    if (mSelection)
        mSelection->ClearSelection();
}

void CircuitBoard::DragSelection(CPoint16)
{
    if (mSelection)
        mSelection->Drag();
}

int16_t CircuitBoard::DeleteSelection() { return mSelection ? mSelection->DeleteSelection() : 0; }

int16_t CircuitBoard::TrackRubberBand(CPoint16)
{
    return mSelection ? mSelection->TrackRubberBand(kNullPoint, kScreenRect) : 0;
}

void CircuitBoard::HideSelectionFrame()
{
    if (mSelection)
        mSelection->HideRect();
}

void CircuitBoard::ShowSelectionFrame()
{
    if (mSelection)
        mSelection->ShowRect();
}
