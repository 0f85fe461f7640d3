// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/CircuitWireDragEditor.h"

#include <algorithm>
#include <utility>

#include "Engine/Display/BitmapRoutines.h"
#include "Engine/Display/SpriteCalls.h"
#include "Ruvuzivi/Parts/CircuitBoardPort.h"
#include "Ruvuzivi/Workbench/CircuitWire.h"
#include "Ruvuzivi/Workbench/CircuitWireLayout.h"
#include "Visual/EAnimation.h"

// Carries a set of wires as one moving picture and keeps track of the holes their ends would take.
// The wires are drawn into a bitmap the size of the layer, the part they cover is cut out as the
// travelling sprite, and the end points are made relative to that part's corner. Snap adds the
// picture's location to those points to find the holes. TakeWiresOut deletes the real wires from
// the layout, and LayWiresBack later lays new ones from the records in mCarried, with mPlaces,
// kept in the same order, giving their old places.
CircuitWireDragEditor::CircuitWireDragEditor(CircuitWireLayout* layout, const std::vector<CircuitWire*>& wires,
                                             int16_t layer)
    : mLayout(layout)
{
    const CRect16 layerRect = layout->GetLayerRect();
    const int16_t whole = NewBitmap(layerRect.Width(), layerRect.Height(), 1);
    CRect16 covered;
    bool first = true;
    for (CircuitWire* wire : wires) {
        mWires.emplace_back(wire);
        SDraggedWire carried;
        carried.type = wire->GetType();
        carried.variant = wire->GetVariant();
        carried.selection = wire->GetSelectState();
        carried.firstPoint = wire->GetFirstEnd();
        carried.secondPoint = wire->GetSecondEnd();
        wire->GetEnds(&carried.firstHole, &carried.secondHole);
        mCarried.AddTail(carried);
        mPlaces.push_back(layout->IndexOf(wire));
        if (whole >= 0)
            wire->DrawPlain(whole, layout->IsSchematic(), kScreenRect);
        // Cut to the bitmap, because the margin around a wire near the layer's edge reaches
        // outside it.
        const CRect16 rect = wire->GetDirtyRect() & CRect16(0, 0, int{layerRect.Width()}, int{layerRect.Height()});
        // The first rectangle is taken as it is, so the empty starting value has no part in the
        // union.
        covered = first ? rect : (covered | rect);
        first = false;
    }
    // The large bitmap is given back on this path as well as after the copy below; no picture is
    // made, and the methods that move or show it test for that.
    if (whole < 0 || first || covered.IsEmpty()) {
        if (whole >= 0)
            DeleteSprite(whole);
        return;
    }
    // Only what the wires cover travels.
    mSprite = NewBitmap(covered.Width(), covered.Height(), 1);
    if (mSprite >= 0)
        CopyBitmapRect(whole, covered, mSprite, CPoint16(0, 0), kCopyOpaque, nullptr);
    DeleteSprite(whole);
    const CPoint16 corner(covered.left, covered.top);
    for (auto position = mCarried.GetHeadPosition(); position;) {
        SDraggedWire& carried = mCarried.GetNext(position);
        // A lone wire whose top-left end is at (29, 39) has its corner at (20, 30) because of the
        // margin of 9, so that end becomes (9, 9).
        carried.firstPoint = carried.firstPoint - corner;
        carried.secondPoint = carried.secondPoint - corner;
    }
    if (mSprite >= 0)
        mPicture = std::make_unique<EAnimation>(nullptr, layout->GetLayerOrigin() + corner, layer, mSprite, 0, 0);
}

CircuitWireDragEditor::~CircuitWireDragEditor()
{
    // The picture goes before the bitmap it was made from.
    mPicture.reset();
    if (mSprite >= 0)
        DeleteSprite(mSprite);
}

bool CircuitWireDragEditor::Holds(const CircuitWire* wire) const
{
    // The null test matters because a reference to a wire that has since been deleted also gives
    // null, and would otherwise match.
    return wire && std::any_of(mWires.begin(), mWires.end(),
                               [wire](const EWeakRef<CircuitWire>& held) { return held.Get() == wire; });
}

std::vector<CircuitWire*> CircuitWireDragEditor::Wires() const
{
    std::vector<CircuitWire*> wires;
    for (const EWeakRef<CircuitWire>& wire : mWires)
        if (CircuitWire* live = wire.Get())
            wires.push_back(live);
    return wires;
}

CRect16 CircuitWireDragEditor::GetOpaqueRect() const { return mPicture ? mPicture->GetOpaqueRect() : CRect16(); }

void CircuitWireDragEditor::Show()
{
    if (mPicture)
        mPicture->Show(kShowPlain);
}

void CircuitWireDragEditor::Hide()
{
    if (mPicture)
        mPicture->Hide(kShowPlain);
}

void CircuitWireDragEditor::Snap()
{
    mAllEndsOnHoles = 1;
    CircuitBoardPort* board = mLayout->GetBoard();
    const CPoint16 at = mPicture ? mPicture->GetLocation() : CPoint16(0, 0);
    for (auto position = mCarried.GetHeadPosition(); position;) {
        SDraggedWire& carried = mCarried.GetNext(position);
        // Both ends are snapped before either result is looked at, so a miss at the first does not
        // leave the second with its old hole.
        const bool firstOn = board->SnapToHole(at + carried.firstPoint, &carried.firstHole) != 0;
        const bool secondOn = board->SnapToHole(at + carried.secondPoint, &carried.secondHole) != 0;
        if (!firstOn || !secondOn)
            mAllEndsOnHoles = 0;
    }
}

void CircuitWireDragEditor::MoveBy(CPoint16 delta)
{
    if (mPicture)
        mPicture->MoveBy(delta);
    // Comes after the move, since the holes are worked out from the picture's present location.
    Snap();
}

void CircuitWireDragEditor::AlignToHoles()
{
    if (!mPicture || mCarried.IsEmpty())
        return;
    const SDraggedWire& first = mCarried.GetHead();
    const CPoint16 onHole = mLayout->GetBoard()->HoleToPoint(first.firstHole);
    // Only the first wire's first end is lined up and the rest travels with it: with its hole at
    // (100, 60) and the end at (97, 62), the picture moves by (3, -2).
    mPicture->MoveBy(onHole - (mPicture->GetLocation() + first.firstPoint));
}

void CircuitWireDragEditor::TakeWiresOut()
{
    // Wires() returns its own list of the wires still alive, so deleting them does not disturb the
    // loop.
    for (CircuitWire* wire : Wires())
        mLayout->DeleteWire(wire);
    mWires.clear();
}

void CircuitWireDragEditor::LayWiresBack(bool inPlace)
{
    mWires.clear();
    std::vector<std::pair<int32_t, CircuitWire*>> placed;
    size_t i = 0;
    // The counter i goes up with every record, even one that lays no wire, to stay in step with
    // mPlaces.
    for (auto position = mCarried.GetHeadPosition(); position; ++i) {
        const SDraggedWire& carried = mCarried.GetNext(position);
        std::vector<CircuitWire*> laid;
        mLayout->LayWiresAlongPath(carried.firstHole, carried.secondHole, carried.type, carried.variant,
                                   carried.selection, &laid);
        for (CircuitWire* wire : laid)
            mWires.emplace_back(wire);
        // Only a record that came back as exactly one wire can have its old place; one laid as
        // several pieces has no single wire to put there.
        if (laid.size() == 1 && i < mPlaces.size())
            placed.emplace_back(mPlaces[i], laid.front());
    }
    if (!inPlace)
        return;
    // Lowest place first, so each lands where it was among the others.
    std::sort(placed.begin(), placed.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [place, wire] : placed)
        mLayout->MoveWireTo(wire, place);
}

void CircuitWireDragEditor::MarkHoles()
{
    CircuitBoardPort* board = mLayout->GetBoard();
    for (auto position = mCarried.GetHeadPosition(); position;) {
        const SDraggedWire& carried = mCarried.GetNext(position);
        // The holes are those of the last Snap, or the wires' original ones if none has been made.
        board->MarkHole(carried.firstHole);
        board->MarkHole(carried.secondHole);
    }
}
