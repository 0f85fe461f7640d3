// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the parts ask of the board they sit on: its holes and their nodes,
// its part list and layers, its selection, its analyzer and its wire
// layout. The lab's circuit board implements it; tests use a board of
// their own.
#include <cstdint>

#include "Engine/Core/CPoint16.h"
#include "Engine/Core/CRect16.h"
#include "Foundation/CircuitBoardPosition.h"

class CircuitAnalyzer;
class CircuitBoardPart;
class CircuitFloater;
class CircuitNode;
class CircuitPart;
class CircuitWire;
class Connector;
class ENetWorkNode;
class EVisualItem;

// The board's layers (GetLayer): its background, wires, hole markers,
// parts, meter probes and floaters.
inline constexpr int16_t kBoardLayerBackground = 0;
inline constexpr int16_t kBoardLayerWires = 1;
inline constexpr int16_t kBoardLayerHoles = 2;
inline constexpr int16_t kBoardLayerParts = 3;
inline constexpr int16_t kBoardLayerProbes = 4;
inline constexpr int16_t kBoardLayerFloaters = 5;

class CircuitBoardPort {
public:
    virtual ~CircuitBoardPort() = default;

    // Holes.
    virtual CRect16 GetFrameRect() = 0;
    // The hole's screen point.
    virtual CPoint16 HoleToPoint(CircuitBoardPosition hole) = 0;
    // 1 and the hole when the point lies within reach of one, else 0.
    virtual int16_t SnapToHole(CPoint16 point, CircuitBoardPosition* hole) = 0;
    // Whether the board has the hole: its point snaps back to it, whatever
    // lies over it.
    virtual bool HasHole(CircuitBoardPosition hole)
    {
        CircuitBoardPosition found = kNoPosition;
        SnapToHole(HoleToPoint(hole), &found);
        return hole.mRow >= 0 && hole.mColumn >= 0 && found == hole;
    }
    // The connector joins (or leaves) the node of its hole.
    virtual void AttachConnector(Connector* connector) = 0;
    virtual void DetachConnector(Connector* connector) = 0;
    virtual ENetWorkNode* FindHoleNode(CircuitBoardPosition hole) = 0;
    virtual CircuitNode* GetCircuitNodeAt(CircuitBoardPosition hole) = 0;
    virtual void MarkHole(CircuitBoardPosition hole) = 0;
    virtual void ClearHoleMarks() = 0;
    virtual void HighlightHole(CircuitBoardPosition hole) = 0;
    virtual void UnhighlightHole() = 0;
    virtual CircuitBoardPosition GetHighlightedHole() = 0;

    // Parts.
    virtual void AddPart(CircuitPart* part) = 0;
    virtual void RemovePart(CircuitPart* part) = 0;
    virtual int16_t GetLayer(int16_t which) = 0;
    // Whether the item lies inside the board's visual area.
    virtual int16_t ContainsItem(EVisualItem* item) = 0;
    // 0 when no other part of the layer overlaps the part's picture.
    virtual int16_t FindOverlappingPart(CircuitBoardPart* part, int16_t sameLayer) = 0;
    // The newest part whose picture is clickable at the point (a wire end
    // dragged over it finds no hole there); null for none.
    virtual CircuitPart* FindPartAt(CPoint16) { return nullptr; }
    virtual int16_t IsInSelection(CircuitBoardPart* part) = 0;
    // Whether the wire (a CircuitPart of the board's wire layout) is in the
    // selection.
    virtual int16_t IsWireInSelection(CircuitWire*) { return 0; }
    virtual void ClearSelection() = 0;
    // Carries the whole selection from the click point.
    virtual void DragSelection(CPoint16) {}

    // Floaters: the board lists them (and is modified) while they are on it.
    virtual void AddFloater(CircuitFloater*) {}
    virtual void RemoveFloater(CircuitFloater*) {}
    // A card on the board is clicked, or the pointer comes onto it. The
    // board answers whether it did something with it (then it has set the
    // pointer's look itself).
    virtual bool FloaterClicked(CircuitFloater*) { return false; }
    virtual bool FloaterEntered(CircuitFloater*) { return false; }

    // The simulator.
    virtual CircuitAnalyzer* GetAnalyzer() = 0;
    // Rebuilds and solves at once.
    virtual void SolveNow() = 0;

    // The wire layout: wires that join two holes of the part.
    virtual void RemoveWiresBetweenPartHoles(CircuitPart* part) = 0;
    virtual int16_t HasSelectedWireBetweenPartHoles(CircuitPart* part) = 0;
};
