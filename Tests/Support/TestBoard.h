// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A board of holes for part tests and fuzz targets: the lab board's hole
// geometry (15-pixel cells, the first hole 14 and 16 pixels in, a 7-pixel
// snap), one network node per occupied hole with its simulator node, an
// owned analyzer whose solutions reach every part's slot 8, and a record
// of marked and highlighted holes. No wires: the wire-layout calls are
// recorded, and a test can make the board report a selected wire. Free of
// GoogleTest, so fuzz targets link it too.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "Foundation/ENetWork.h"
#include "Ruvuzivi/Parts/CircuitBoardPort.h"
#include "Ruvuzivi/Parts/CircuitPart.h"
#include "Ruvuzivi/Simulator/CircuitAnalyzer.h"
#include "Ruvuzivi/Simulator/ResistorModel.h"
#include "Visual/Base/EDirector.h"

class EAnimation;

namespace testsupport {

class TestBoard : public EDirector, public CircuitBoardPort {
public:
    static constexpr int16_t kCell = 15;
    static constexpr CPoint16 kInset{14, 16};
    // The board picture's top-left and size.
    explicit TestBoard(CPoint16 location = CPoint16(20, 40), CPoint16 size = CPoint16(450, 300),
                       EDirector* owner = nullptr);
    // Parts still on the board are the test's; the hole nodes left go.
    ~TestBoard() override;

    // The analyzer's solutions (1001) reach every part on the board.
    void Command(int16_t code, intptr_t parameter) override;

    CRect16 GetFrameRect() override;
    CPoint16 HoleOffset(CircuitBoardPosition hole) const;
    CPoint16 HoleToPoint(CircuitBoardPosition hole) override;
    int16_t SnapToHole(CPoint16 point, CircuitBoardPosition* hole) override;
    void AttachConnector(Connector* connector) override;
    void DetachConnector(Connector* connector) override;
    ENetWorkNode* FindHoleNode(CircuitBoardPosition hole) override;
    CircuitNode* GetCircuitNodeAt(CircuitBoardPosition hole) override;
    int32_t CountConnectorsAt(CircuitBoardPosition hole);
    void MarkHole(CircuitBoardPosition hole) override;
    void ClearHoleMarks() override;
    void HighlightHole(CircuitBoardPosition hole) override;
    void UnhighlightHole() override;
    CircuitBoardPosition GetHighlightedHole() override { return mHighlighted; }

    void AddPart(CircuitPart* part) override;
    void RemovePart(CircuitPart* part) override;
    int16_t GetLayer(int16_t which) override { return static_cast<int16_t>(100 + which); }
    int16_t ContainsItem(EVisualItem* item) override;
    int16_t FindOverlappingPart(CircuitBoardPart* part, int16_t sameLayer) override;
    CircuitPart* FindPartAt(CPoint16 point) override;
    int16_t IsInSelection(CircuitBoardPart*) override { return 0; }
    void ClearSelection() override {}

    CircuitAnalyzer* GetAnalyzer() override { return &mAnalyzer; }
    void SolveNow() override;

    void RemoveWiresBetweenPartHoles(CircuitPart*) override { ++mWireRemovals; }
    int16_t HasSelectedWireBetweenPartHoles(CircuitPart*) override { return mSelectedWire; }

    // What the tests read.
    const std::vector<CircuitPart*>& Parts() const { return mParts; }
    // Floaters, newest first.
    void AddFloater(CircuitFloater* floater) override;
    void RemoveFloater(CircuitFloater* floater) override;
    const std::vector<CircuitFloater*>& Floaters() const { return mFloaters; }
    const std::set<CircuitBoardPosition>& MarkedHoles() const { return mMarked; }
    int32_t HoleNodeCount() const { return mHoles.GetNodeCount(); }
    int32_t Solutions() const { return mSolutions; }
    int32_t WireRemovals() const { return mWireRemovals; }
    void SetSelectedWire(int16_t present) { mSelectedWire = present; }
    // From now on marked and highlighted holes are painted as the lab's
    // board paints them: the hole pictures on the hole layer, 4 pixels up
    // and left of the hole's point. Needs a running module with them.
    void PaintHoleMarks() { mPaintMarks = true; }
    // The voltage between two holes in the last solution (0 for a hole
    // without a node).
    double VoltageBetween(CircuitBoardPosition plus, CircuitBoardPosition minus);

private:
    CPoint16 mLocation;
    CPoint16 mSize;
    CircuitAnalyzer mAnalyzer;
    ENetWork mHoles;
    std::vector<CircuitPart*> mParts;
    std::vector<CircuitFloater*> mFloaters;
    std::set<CircuitBoardPosition> mMarked;
    CircuitBoardPosition mHighlighted = kNoPosition;
    int32_t mSolutions = 0;
    int32_t mWireRemovals = 0;
    int16_t mSelectedWire = 0;
    bool mPaintMarks = false;
    std::map<CircuitBoardPosition, std::unique_ptr<EAnimation>> mMarkImages;
    std::unique_ptr<EAnimation> mHighlightImage;
};

// A plain two-terminal resistor part without a picture, placed straight on
// two holes: the circuits around the parts under test. A jumper is one of
// a thousandth of an ohm.
class TestResistorPart : public CircuitPart {
public:
    explicit TestResistorPart(double ohms);
    ~TestResistorPart() override;
    // Pending on the two holes of the board, then on; false when refused.
    bool PlaceOn(CircuitBoardPort* board, CircuitBoardPosition a, CircuitBoardPosition b);

    void Attach(CircuitBoardPort* board) override;
    void Detach() override;
    CPoint16 GetPartPosition() override { return CPoint16(0, 0); }
    void ConnectTerminal(CircuitNode* node, int16_t terminal) override;
    void DisconnectTerminal(CircuitNode* node, int16_t terminal) override;
    void UpdateAfterSolution(SCircuitState*) override { ++updates; }

    ResistorModel model;
    int32_t updates = 0;
};

inline constexpr double kJumperOhms = 1e-3;

} // namespace testsupport
