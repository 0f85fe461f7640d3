// SPDX-License-Identifier: GPL-3.0-or-later
#include "Support/TestBoard.h"

#include <algorithm>
#include <cstdlib>

#include "Ruvuzivi/Parts/CircuitBoardPart.h"
#include "Ruvuzivi/Parts/Connector.h"
#include "Ruvuzivi/Simulator/CircuitNode.h"
#include "Visual/EAnimation.h"

namespace testsupport {

namespace {

// Keeps a test circuit board in which each occupied hole owns one simulator node that its
// connectors share. AttachConnector finds or makes the hole's entry in mHoles and ties the
// connector to that node, and DetachConnector undoes this and drops the entry with its last
// connector. Parts register through AddPart and put their models on the board's analyzer, which
// SolveNow rebuilds. A kSolutionReady command is counted and passed on to the parts, and
// VoltageBetween reads the node values by hole.
inline constexpr int16_t kSolutionReady = 1001;
// The hole pictures of the lab's module, and where they sit.
inline constexpr int16_t kHighlightedHoleImage = 43;
inline constexpr int16_t kMarkedHoleImage = 44;
inline constexpr CPoint16 kHoleImageOffset{4, 4};

// Packs row and column into one pointer-sized key, never dereferenced: row 2, column 5 gives 2 *
// 65536 + 5 = 131077. The uint16_t casts keep a negative column from spilling into the row's bits.
void* HoleKey(CircuitBoardPosition hole)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint16_t>(hole.mRow)) * 65536u +
                                   static_cast<uint16_t>(hole.mColumn));
}

// One occupied hole: its connectors and the simulator node they share.
class HoleNode : public ENetWorkNode {
public:
    explicit HoleNode(CircuitBoardPosition hole) : ENetWorkNode(HoleKey(hole)) {}
    ~HoleNode() override
    {
        // Still set only when the hole goes away with connectors in it, as when the board is
        // destroyed; DetachConnector nulls it otherwise.
        if (circuitNode) {
            circuitNode->DetachFromAnalyzer();
            delete circuitNode;
        }
    }
    CircuitNode* circuitNode = nullptr;
};

} // namespace

TestBoard::TestBoard(CPoint16 location, CPoint16 size, EDirector* owner)
    : EDirector(owner), mLocation(location), mSize(size), mAnalyzer(this)
{
}

TestBoard::~TestBoard()
{
    // The holes are emptied in the body because their circuit nodes detach from mAnalyzer, a
    // member that is destroyed only after the body ends.
    ClearHoleMarks();
    UnhighlightHole();
    mHoles.DeleteAllNodes();
}

void TestBoard::Command(int16_t code, intptr_t parameter)
{
    if (code != kSolutionReady) {
        EDirector::Command(code, parameter);
        return;
    }
    ++mSolutions;
    // A part may leave the board while it updates.
    const std::vector<CircuitPart*> parts = mParts;
    // Walks the copy but looks each part up in the live list, so a part removed by an earlier
    // update is skipped without being dereferenced.
    for (CircuitPart* part : parts)
        if (std::find(mParts.begin(), mParts.end(), part) != mParts.end())
            part->UpdateAfterSolution(reinterpret_cast<SCircuitState*>(parameter));
}

CRect16 TestBoard::GetFrameRect() { return CRect16(mLocation, mLocation + mSize); }

CPoint16 TestBoard::HoleOffset(CircuitBoardPosition hole) const
{
    return CPoint16(kInset.x + hole.mColumn * kCell, kInset.y + hole.mRow * kCell);
}

CPoint16 TestBoard::HoleToPoint(CircuitBoardPosition hole) { return mLocation + HoleOffset(hole); }

int16_t TestBoard::SnapToHole(CPoint16 point, CircuitBoardPosition* hole)
{
    *hole = kNoPosition;
    const CRect16 frame = GetFrameRect();
    const int left = frame.left + kInset.x;
    const int top = frame.top + kInset.y;
    const int right = frame.right - kInset.x - 1;
    const int bottom = frame.bottom - kInset.y - 1;
    // Being negative, the margin widens the accepted area: points from left - 6 up to right + 5
    // pass, and likewise vertically.
    const int margin = 1 - std::min(kCell / 2, 7); // -6
    if (point.x < left + margin || point.x >= right - margin || point.y < top + margin || point.y >= bottom - margin)
        return 0;
    const int dx = point.x - left;
    const int dy = point.y - top;
    // Adding kCell before dividing keeps the dividend positive for points just left of the first
    // hole, as integer division rounds toward zero. For dx = -3 this gives x0 = -kCell and x1 = 0,
    // the corners on either side.
    const int x0 = ((dx + kCell) / kCell - 1) * kCell;
    const int x1 = ((dx + kCell) / kCell) * kCell;
    const int y0 = ((dy + kCell) / kCell - 1) * kCell;
    const int y1 = ((dy + kCell) / kCell) * kCell;
    const int corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (const auto& corner : corners) {
        // The first corner within 7 pixels on both axes wins. A point too far from all four leaves
        // the hole at kNoPosition.
        if (std::abs(dx - corner[0]) <= 7 && std::abs(dy - corner[1]) <= 7) {
            *hole = CircuitBoardPosition(static_cast<int16_t>(corner[1] / kCell),
                                         static_cast<int16_t>(corner[0] / kCell));
            return 1;
        }
    }
    return 0;
}

void TestBoard::AttachConnector(Connector* connector)
{
    const CircuitBoardPosition hole = connector->GetHolePosition();
    auto* node = static_cast<HoleNode*>(mHoles.FindNode(HoleKey(hole)));
    if (!node) {
        node = new HoleNode(hole);
        mHoles.AddNode(node);
    }
    node->AddConnector(connector);
    // A count of one after adding means the hole was empty, so its circuit node is made now; later
    // connectors join that same node, which is what links them electrically.
    if (node->GetConnectors().GetCount() == 1) {
        node->circuitNode = new CircuitNode(kVoltageNode);
        node->circuitNode->AttachToAnalyzer(&mAnalyzer);
    }
    connector->ConnectTerminal(node->circuitNode);
}

void TestBoard::DetachConnector(Connector* connector)
{
    auto* node = static_cast<HoleNode*>(mHoles.FindNode(HoleKey(connector->GetHolePosition())));
    // A connector that the hole's node does not hold is left alone.
    if (!node || connector->GetNode() != node)
        return;
    connector->DisconnectTerminal(node->circuitNode);
    // Tested before RemoveConnector, so a count of one means this is the last connector. Its
    // terminal has already let go of the circuit node, which can then be deleted.
    if (node->GetConnectors().GetCount() == 1 && node->circuitNode) {
        node->circuitNode->DetachFromAnalyzer();
        delete node->circuitNode;
        // Keeps ~HoleNode from deleting the circuit node a second time.
        node->circuitNode = nullptr;
    }
    node->RemoveConnector(connector);
    if (node->GetConnectors().IsEmpty()) {
        mHoles.RemoveNode(node);
        delete node;
    }
}

ENetWorkNode* TestBoard::FindHoleNode(CircuitBoardPosition hole) { return mHoles.FindNode(HoleKey(hole)); }

CircuitNode* TestBoard::GetCircuitNodeAt(CircuitBoardPosition hole)
{
    auto* node = static_cast<HoleNode*>(FindHoleNode(hole));
    return node ? node->circuitNode : nullptr;
}

int32_t TestBoard::CountConnectorsAt(CircuitBoardPosition hole)
{
    ENetWorkNode* node = FindHoleNode(hole);
    return node ? node->GetConnectors().GetCount() : 0;
}

void TestBoard::MarkHole(CircuitBoardPosition hole)
{
    mMarked.insert(hole);
    // The mark is recorded even when painting is off; a hole marked twice keeps its first picture.
    if (mPaintMarks && !mMarkImages.count(hole))
        mMarkImages[hole] = std::make_unique<EAnimation>(nullptr, HoleToPoint(hole) - kHoleImageOffset,
                                                         GetLayer(kBoardLayerHoles), kMarkedHoleImage, 0, 1);
}

void TestBoard::ClearHoleMarks()
{
    mMarked.clear();
    mMarkImages.clear();
}

void TestBoard::HighlightHole(CircuitBoardPosition hole)
{
    mHighlighted = hole;
    if (mPaintMarks)
        mHighlightImage = std::make_unique<EAnimation>(nullptr, HoleToPoint(hole) - kHoleImageOffset,
                                                       GetLayer(kBoardLayerHoles), kHighlightedHoleImage, 0, 1);
}

void TestBoard::UnhighlightHole()
{
    mHighlighted = kNoPosition;
    mHighlightImage.reset();
}

void TestBoard::AddPart(CircuitPart* part)
{
    // Adding a part twice keeps one entry, so each solution updates it once.
    if (std::find(mParts.begin(), mParts.end(), part) == mParts.end())
        mParts.push_back(part);
}

void TestBoard::RemovePart(CircuitPart* part) { mParts.erase(std::remove(mParts.begin(), mParts.end(), part), mParts.end()); }

void TestBoard::AddFloater(CircuitFloater* floater)
{
    // Removing first means a floater added again moves to the front instead of appearing twice.
    RemoveFloater(floater);
    mFloaters.insert(mFloaters.begin(), floater);
}

void TestBoard::RemoveFloater(CircuitFloater* floater)
{
    mFloaters.erase(std::remove(mFloaters.begin(), mFloaters.end(), floater), mFloaters.end());
}

int16_t TestBoard::ContainsItem(EVisualItem* item)
{
    auto* picture = dynamic_cast<EAnimation*>(item);
    if (!picture)
        return 0;
    const CRect16 frame = GetFrameRect();
    const CPoint16 at = picture->GetLocation();
    // Only the picture's location point is tested, so one that hangs over the frame's edge still
    // counts as inside.
    return frame.Contains(at) ? 1 : 0;
}

CircuitPart* TestBoard::FindPartAt(CPoint16 point)
{
    // Searches from the last part added, so where parts overlap the newest is found.
    for (auto it = mParts.rbegin(); it != mParts.rend(); ++it)
        if (auto* part = dynamic_cast<CircuitBoardPart*>(*it); part && part->IsClickableAt(point, 0))
            return part;
    return nullptr;
}

int16_t TestBoard::FindOverlappingPart(CircuitBoardPart* part, int16_t)
{
    const CRect16 mine = part->GetCellSizeRect() + part->GetLocation();
    for (CircuitPart* other : mParts) {
        auto* picture = dynamic_cast<CircuitBoardPart*>(other);
        if (!picture || picture == part)
            continue;
        const CRect16 theirs = picture->GetCellSizeRect() + picture->GetLocation();
        // Strict comparisons let parts touch: spans 0 to 10 and 10 to 20 do not overlap.
        if (mine.left < theirs.right && theirs.left < mine.right && mine.top < theirs.bottom &&
            theirs.top < mine.bottom)
            return 1;
    }
    return 0;
}

void TestBoard::SolveNow()
{
    mAnalyzer.SetRebuildNeeded();
    mAnalyzer.Rebuild();
}

double TestBoard::VoltageBetween(CircuitBoardPosition plus, CircuitBoardPosition minus)
{
    CircuitNode* a = GetCircuitNodeAt(plus);
    CircuitNode* b = GetCircuitNodeAt(minus);
    // An empty hole reads as 0, so 5 V against an empty hole gives 5. Nothing is solved here; the
    // nodes' present values are used.
    return (a ? a->GetValue() : 0) - (b ? b->GetValue() : 0);
}

TestResistorPart::TestResistorPart(double ohms) : model(ohms)
{
    CreateConnector(1, 1, CPoint16(0, 0));
    CreateConnector(2, 2, CPoint16(0, 0));
}

// Leaves the board while the object is still a TestResistorPart with a live model; from a base
// destructor, virtual calls would no longer reach this class's Detach.
TestResistorPart::~TestResistorPart() { SetOnBoard(0); }

bool TestResistorPart::PlaceOn(CircuitBoardPort* board, CircuitBoardPosition a, CircuitBoardPosition b)
{
    const std::vector<Connector*> legs = ConnectorList();
    // The holes and the board are set as pending before SetOnBoard(1), whose result tells whether
    // the part was placed.
    legs[0]->SetPendingHole(a);
    legs[1]->SetPendingHole(b);
    SetPendingBoard(board);
    return SetOnBoard(1);
}

void TestResistorPart::Attach(CircuitBoardPort* board)
{
    board->AddPart(this);
    model.AttachToAnalyzer(board->GetAnalyzer());
}

void TestResistorPart::Detach()
{
    // The model leaves the analyzer even when there is no board to be removed from.
    model.DetachFromAnalyzer();
    if (GetBoard())
        GetBoard()->RemovePart(this);
}

void TestResistorPart::ConnectTerminal(CircuitNode* node, int16_t terminal) { model.ConnectTerminal(node, terminal); }

void TestResistorPart::DisconnectTerminal(CircuitNode* node, int16_t) { model.DisconnectTerminal(node); }

} // namespace testsupport
