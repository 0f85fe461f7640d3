// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The wires of a board selection while the group is carried: they leave
// the circuit and travel as one picture, and at the drop each is laid
// again between the holes its ends came to.
#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Core/CPoint16.h"
#include "Engine/Core/CRect16.h"
#include "Foundation/CircuitBoardPosition.h"
#include "Foundation/EWeakRef.h"
#include "Foundation/XList.h"

class CircuitWire;
class CircuitWireLayout;
class EAnimation;

// One carried wire: its kind and lock, and each end's point in the drag
// picture with the hole it snaps to now ((-1, -1) until it snapped).
struct SDraggedWire {
    int16_t type = 0;
    int16_t variant = 0;
    int32_t selection = 0;
    CPoint16 firstPoint{0, 0};
    CircuitBoardPosition firstHole{-1, -1};
    CPoint16 secondPoint{0, 0};
    CircuitBoardPosition secondHole{-1, -1};
};
static_assert(sizeof(SDraggedWire) == 24, "a carried wire is 24 bytes");

class CircuitWireDragEditor {
public:
    // The wires (oldest first) drawn into one picture, cut to what they
    // cover, on the given layer over where they lie; hidden.
    CircuitWireDragEditor(CircuitWireLayout* layout, const std::vector<CircuitWire*>& wires, int16_t layer);
    ~CircuitWireDragEditor();
    CircuitWireDragEditor(const CircuitWireDragEditor&) = delete;
    CircuitWireDragEditor& operator=(const CircuitWireDragEditor&) = delete;

    // The picture moves, and every carried end snaps to the hole under it.
    void MoveBy(CPoint16 delta);
    // The picture is moved so the first end lies exactly on its hole.
    void AlignToHoles();
    // The selected wires leave the layout (and the circuit).
    void TakeWiresOut();
    // Every carried wire is laid between its two holes again; with
    // `inPlace` (a refused drop, back on the holes they left) each takes
    // the place among the wires it had.
    void LayWiresBack(bool inPlace = false);
    // Both end holes of every carried wire are marked.
    void MarkHoles();
    bool AllEndsOnHoles() const { return mAllEndsOnHoles != 0; }
    bool Holds(const CircuitWire* wire) const;
    // The wires of the layout that are this editor's.
    std::vector<CircuitWire*> Wires() const;
    EAnimation* GetPicture() const { return mPicture.get(); }
    CRect16 GetOpaqueRect() const;
    void Show();
    void Hide();
    const XList<SDraggedWire>& Carried() const { return mCarried; }

private:
    void Snap();

    int16_t mAllEndsOnHoles = 1;
    std::unique_ptr<EAnimation> mPicture;
    int16_t mSprite = -1;
    CircuitWireLayout* mLayout;
    std::vector<EWeakRef<CircuitWire>> mWires;
    XList<SDraggedWire> mCarried;
    // Each carried wire's place among the layout's wires, oldest first.
    std::vector<int32_t> mPlaces;
};
