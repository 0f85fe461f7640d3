// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/CircuitWireLayout.h"

#include <algorithm>
#include <cstring>

#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/ResourceCalls.h"
#include "Engine/Display/BitmapRoutines.h"
#include "Engine/Display/ThickLine.h"
#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "Foundation/ENetWork.h"
#include "Platform/Trace.h"
#include "Ruvuzivi/Parts/CircuitBoardPart.h"
#include "Ruvuzivi/Parts/CircuitBoardPort.h"
#include "Ruvuzivi/Parts/CircuitLabPort.h"
#include "Ruvuzivi/Parts/Connector.h"
#include "Ruvuzivi/Parts/ModelRecordLoad.h"
#include "Ruvuzivi/Simulator/ValueText.h"
#include "Ruvuzivi/Workbench/CircuitWire.h"
#include "Ruvuzivi/Workbench/CircuitWireEditor.h"
#include "Ruvuzivi/Workbench/CircuitWireLayer.h"
#include "Visual/ECursorManager.h"
#include "Visual/EDirectorRouting.h"
#include "Visual/EDragIdler.h"

namespace {

constexpr ResTag kWireTableTag = MakeResTag("WIR");
// Bytes of the table's count and of each entry (type, variant, RSM id).
constexpr uint32_t kTableCountSize = 2;
constexpr uint32_t kTableEntrySize = 6;
// How far the pointer moves, held, before a press on a wire drags its end.
constexpr CPoint16 kDragStartBox{3, 3};

// A positive amount widens the rect on all four sides and a negative one narrows it;
// StepElectronBalls relies on the second.
CRect16 Grown(CRect16 r, int16_t by)
{
    r.Inset(CPoint16(static_cast<int16_t>(-by), static_cast<int16_t>(-by)));
    return r;
}

} // namespace

// Called for the routers of a network walk. The cast passes over routers that are not wires, the
// ownership test passes over wires of another layout, and Stop keeps the first match.
void CircuitWireLocater::Visit(ENetWorkRouter* router)
{
    auto* wire = dynamic_cast<CircuitWire*>(router);
    if (wire && mLayout->Owns(wire)) {
        mWire = wire;
        Stop();
    }
}

CircuitWireLayout::CircuitWireLayout(EDirector* owner, CircuitBoardPort* board, int16_t tableId, int16_t type,
                                     int16_t variant, int16_t schematic, int16_t ballsShown)
    : EDirector(owner), mBoard(board), mSchematic(schematic ? 1 : 0), mBallsShown(ballsShown ? 1 : 0)
{
    // The size is kept beside the table because the loops over its entries are bounded by it as
    // well as by the stored count.
    if (mTable.Load(kWireTableTag, tableId))
        mTableSize = GetResourceSize(kWireTableTag, tableId);
    else
        platform::Trace("CircuitWireLayout: no wire table %d\n", tableId);
    SelectWireType(type, variant);

    const CRect16 frame = board->GetFrameRect();
    mPicture = NewBitmap(frame.Width(), frame.Height(), 1);
    if (mPicture >= 0)
        FillBitmap(mPicture, 0, 0);
    mLayer = std::make_unique<CircuitWireLayer>(this, CPoint16(frame.left, frame.top),
                                                board->GetLayer(kBoardLayerWires), mPicture);
    mLayer->SetBounds(frame);
}

CircuitWireLayout::~CircuitWireLayout()
{
    // Newest first, as a board clears its wires; each leaves the board.
    while (!mWires.empty())
        mWires.pop_back();
    mLayer.reset();
}

CPoint16 CircuitWireLayout::GetLayerOrigin() const
{
    const CRect16 frame = mBoard->GetFrameRect();
    return CPoint16(frame.left, frame.top);
}

CRect16 CircuitWireLayout::GetLayerRect() const { return mLayer->GetFrameRect(); }

// Only the place and bounds of the layer follow the board. The picture keeps the size it was made
// with, and no wire is redrawn.
void CircuitWireLayout::AlignToBoard()
{
    const CRect16 frame = mBoard->GetFrameRect();
    mLayer->SetPosition(CPoint16(frame.left, frame.top));
    mLayer->SetBounds(frame);
}

// Walks the table for the pair and loads the resistor record that later wires are built from. A
// pair that is not listed leaves the former choice standing.
void CircuitWireLayout::SelectWireType(int16_t type, int16_t variant)
{
    const auto* table = static_cast<const uint8_t*>(mTable.mData);
    if (!table || mTableSize < kTableCountSize)
        return;
    const int32_t count = RecordInt16(table);
    // An entry is read only if it lies wholly within the table: entry 2 starts at byte 2 + 2 * 6 =
    // 14, so the table must have at least 20 bytes, whatever its count says.
    for (int32_t i = 0; i < count && kTableCountSize + (i + 1) * kTableEntrySize <= mTableSize; ++i) {
        const uint8_t* entry = table + kTableCountSize + i * kTableEntrySize;
        if (RecordInt16(entry) != type || RecordInt16(entry + 2) != variant)
            continue;
        if (i == mCurrentEntry)
            return;
        mCurrentEntry = static_cast<int16_t>(i);
        std::array<uint8_t, kResistorRecordSize> record{};
        if (partload::LoadRecord(partrec::kResistorTag, RecordInt16(entry + 4), record))
            mRecord = record;
        else {
            // Without a record CreateWire refuses every wire, so an old record is not used under
            // the new type.
            mRecord.reset();
            platform::Trace("CircuitWireLayout: no resistor record %d for wire type %d/%d\n", RecordInt16(entry + 4),
                            type, variant);
        }
        return;
    }
}

// The entry needs no bounds test here, since mCurrentEntry is set only after SelectWireType found
// that entry within the table. Until a pair was found the answer is 0.
int16_t CircuitWireLayout::GetWireType() const
{
    const auto* table = static_cast<const uint8_t*>(mTable.mData);
    return mCurrentEntry < 0 ? int16_t{0} : RecordInt16(table + kTableCountSize + mCurrentEntry * kTableEntrySize);
}

int16_t CircuitWireLayout::GetWireVariant() const
{
    const auto* table = static_cast<const uint8_t*>(mTable.mData);
    return mCurrentEntry < 0 ? int16_t{0}
                             : RecordInt16(table + kTableCountSize + mCurrentEntry * kTableEntrySize + 2);
}

bool CircuitWireLayout::IsOnGrid(CircuitBoardPosition hole)
{
    // The grid alone: asking every wire whether it locks the hole would
    // make a record of many wires quadratic to read.
    return mBoard->HasHole(hole);
}

// Builds the wire, adds it as the newest and draws it over the others. It returns null, with the
// list and picture unchanged, if there is no resistor record, if the holes are equal or off the
// grid, or if the new wire did not get onto the board. The layout owns the result; the caller only
// borrows it.
CircuitWire* CircuitWireLayout::CreateWire(CircuitBoardPosition first, CircuitBoardPosition second, int16_t type,
                                           int16_t variant, int32_t selection)
{
    if (!mRecord) {
        platform::Trace("CircuitWireLayout: no wire without a resistor record\n");
        return nullptr;
    }
    if (first == second || !IsOnGrid(first) || !IsOnGrid(second)) {
        platform::Trace("CircuitWireLayout: refused a wire from (%d, %d) to (%d, %d)\n", first.mRow, first.mColumn,
                        second.mRow, second.mColumn);
        return nullptr;
    }
    auto wire = std::make_unique<CircuitWire>(this, first, second, mRecord->data(), type, variant);
    if (!wire->IsOnBoard())
        return nullptr;
    wire->SetSelected(selection);
    CircuitWire* made = wire.get();
    mWires.push_back(std::move(wire));
    // The notes of the last ball step no longer match the wires, so the next step redraws
    // everything. That also replaces the plain stroke drawn here if balls are shown.
    mStepShownHolds = false;
    const CRect16 whole = mLayer->GetImageRect();
    made->DrawPlain(mPicture, mSchematic, kScreenRect);
    const CRect16 dirty = made->GetDirtyRect() & whole;
    InvalidatePictureRect(dirty);
    // Only the new wire's rect is measured, and the result is joined to the known area, which
    // saves a scan of the whole picture for each wire added.
    CRect16 drawn;
    TrimBitmapRect(&drawn, mPicture, dirty);
    if (drawn.top != drawn.bottom)
        mDrawnArea = mDrawnArea.IsEmpty() ? drawn : (mDrawnArea | drawn);
    return made;
}

// Hands ownership to the caller and takes the wire off the list, but leaves its pixels in the
// picture: the caller has to clear them. A wire that is not in the list gives null.
std::unique_ptr<CircuitWire> CircuitWireLayout::Take(CircuitWire* wire)
{
    auto it = std::find_if(mWires.begin(), mWires.end(), [wire](const auto& w) { return w.get() == wire; });
    if (it == mWires.end())
        return nullptr;
    std::unique_ptr<CircuitWire> taken = std::move(*it);
    mWires.erase(it);
    mStepShownHolds = false;
    // The layer keeps a bare pointer, which would outlive the wire if it were not dropped here.
    if (mLayer->GetRememberedWire() == wire)
        mLayer->ForgetWire();
    return taken;
}

// The order matters: the rect is read while the wire still exists, its pixels are cleared, and it
// is destroyed before the others are redrawn. Pointers to the wire are dead afterwards. A wire the
// layout does not own is ignored.
void CircuitWireLayout::DeleteWire(CircuitWire* wire)
{
    std::unique_ptr<CircuitWire> taken = Take(wire);
    if (!taken)
        return;
    const CRect16 whole = mLayer->GetImageRect();
    const CRect16 cleared = taken->GetDirtyRect() & whole;
    if (!cleared.IsEmpty())
        FillBitmapRect(mPicture, cleared, 0, 0);
    taken.reset();
    // The shaded strokes draw nothing within the inset of their clip: the
    // others are redrawn over the cleared rect grown by that much, so that
    // a wire crossing or meeting the deleted one keeps every pixel.
    RedrawWires(cleared.IsEmpty() ? cleared : Grown(cleared, kWireDirtyMargin));
    InvalidatePictureRect(cleared);
    RecomputeDrawnArea();
}

void CircuitWireLayout::DeleteAllWires()
{
    if (mWires.empty())
        return;
    mLayer->ForgetWire();
    mStepShownHolds = false;
    while (!mWires.empty())
        mWires.pop_back();
    ClearPicture();
    mLayer->Invalidate();
    mDrawnArea = CRect16();
}

// Draws from oldest to newest, so newer wires lie on top. It only adds strokes and clears nothing,
// so a caller that wants old pixels gone must wipe them first.
void CircuitWireLayout::RedrawWires(const CRect16& clip)
{
    mStepShownHolds = false;
    for (const auto& wire : mWires) {
        if (mBallsShown)
            wire->Draw(mPicture, mSchematic, mBallMode, clip);
        else
            wire->DrawPlain(mPicture, mSchematic, clip);
    }
    if (clip == kScreenRect)
        mLayer->Invalidate();
    else
        InvalidatePictureRect(clip & mLayer->GetImageRect());
}

void CircuitWireLayout::ShowSchematic()
{
    if (mSchematic)
        return;
    mSchematic = 1;
    if (!mWires.empty()) {
        // The real strokes have to be wiped, since RedrawWires would draw the schematic ones over
        // them. The drawn area is measured again afterwards because the two styles need not cover
        // the same pixels.
        ClearPicture();
        RedrawWires(kScreenRect);
        RecomputeDrawnArea();
    }
}

void CircuitWireLayout::ShowReal()
{
    if (!mSchematic)
        return;
    mSchematic = 0;
    if (!mWires.empty()) {
        ClearPicture();
        RedrawWires(kScreenRect);
        RecomputeDrawnArea();
    }
}

// Draws nothing itself. Dropping the step notes makes the next StepElectronBalls redraw the whole
// drawn area, which brings the new mode to wires whose balls have not moved.
void CircuitWireLayout::ShowBalls(int16_t mode)
{
    mStepShownHolds = false;
    mBallsShown = 1;
    mBallMode = mode;
}

void CircuitWireLayout::HideBalls()
{
    if (!mBallsShown)
        return;
    // Cleared before the redraw, because RedrawWires looks at this flag to choose between balls
    // and plain strokes.
    mBallsShown = 0;
    mBallMode = 0;
    ClearPicture();
    RedrawWires(kScreenRect);
    RecomputeDrawnArea();
}

// Moves the balls on and brings the picture up to date in one of two ways: only the rects of wires
// whose showing changed, or the whole drawn area when the last step's notes do not hold or the
// changed rects add up to too much. It does nothing while balls are hidden or nothing is drawn.
void CircuitWireLayout::StepElectronBalls()
{
    if (!mBallsShown || mDrawnArea.IsEmpty())
        return;
    const uint32_t now = TickCount();
    const CRect16 whole = mLayer->GetImageRect();
    const CRect16 before = mDrawnArea;
    // Must be worked out before the resize below, which makes the two sizes equal in any case.
    const bool partial = mStepShownHolds && mStepShown.size() == mWires.size();
    mStepShown.resize(mWires.size());
    mStepRects.clear();
    int64_t changedArea = 0;
    for (size_t i = 0; i < mWires.size(); ++i) {
        CircuitWire& wire = *mWires[i];
        const bool balls = wire.AdvanceElectronBall(now);
        const SStepShown shown{balls, balls ? wire.GetBallPhase() : CPoint16(0, 0)};
        // A wire counts as changed if its balls appeared, vanished or moved to another phase.
        // Without valid notes there is nothing to compare with, and the full redraw follows.
        if (partial && !(shown == mStepShown[i])) {
            // Both the old and the new showing lie within the wire's rect.
            const CRect16 changed = wire.GetDirtyRect() & whole;
            if (!changed.IsEmpty()) {
                mStepRects.push_back(changed);
                changedArea += int64_t{changed.Width()} * changed.Height();
            }
        }
        mStepShown[i] = shown;
        // A ball on a wire's end reaches past the plain line's end.
        if (balls)
            mDrawnArea = mDrawnArea | (Grown(wire.GetDirtyRect(), -(kWireDirtyMargin - kBallSize / 2)) & whole);
    }
    mStepShownHolds = true;
    // Overlapping rects are counted twice, so the sum can only overstate the work. Two changed
    // rects of 40 by 10 make 800, well below a drawn area of 100 by 50, so just those two are
    // redrawn. If no wire changed the sum is 0, and neither picture nor screen is touched.
    if (partial && changedArea < int64_t{before.Width()} * before.Height()) {
        // Only where a wire's showing changed: the rest of the picture
        // stays as it is, and so does the screen over it.
        for (const CRect16& rect : mStepRects) {
            RedrawStepRect(rect);
            InvalidatePictureRect(rect);
        }
        return;
    }
    // The area from before this step is cleared, since that is where old pixels can be. The area
    // as widened by this step is invalidated at the end, so balls that moved outside the old one
    // show too.
    FillBitmapRect(mPicture, before, 0, 0);
    InvalidatePictureRect(before);
    for (size_t i = 0; i < mWires.size(); ++i) {
        if (mStepShown[i].balls)
            mWires[i]->DrawBalls(mPicture, mSchematic, mBallMode, kScreenRect);
        else
            mWires[i]->DrawPlain(mPicture, mSchematic, kScreenRect);
    }
    InvalidatePictureRect(mDrawnArea);
}

// Wipes one rect and draws back every wire that reaches into it, not just the changed one, since a
// crossing wire loses its pixels as well. It reads mStepShown by wire index, so all entries must
// be filled in before the first call.
void CircuitWireLayout::RedrawStepRect(const CRect16& rect)
{
    FillBitmapRect(mPicture, rect, 0, 0);
    // The balls and the schematic's plain strokes are cut at the clip
    // exactly. A shaded stroke draws nothing within its clip's inset and
    // leaves the picture's edges by as much: given the rect grown by the
    // inset, within the picture, it draws the rect's pixels as the whole
    // picture's stroke does, and none outside it.
    const CRect16 whole = mLayer->GetImageRect();
    const CRect16 strokeClip = Grown(rect, kCrossSectionInset.x) & whole;
    for (size_t i = 0; i < mWires.size(); ++i) {
        CircuitWire& wire = *mWires[i];
        if ((wire.GetDirtyRect() & strokeClip).IsEmpty())
            continue;
        if (mStepShown[i].balls)
            wire.DrawBalls(mPicture, mSchematic, mBallMode, rect);
        else
            wire.DrawPlain(mPicture, mSchematic, mSchematic ? rect : strokeClip);
    }
}

// Searches from the newest wire back, so where wires cross the one drawn on top is found. The
// point is in picture coordinates; callers take off the layer's position first.
CircuitWire* CircuitWireLayout::FindWireNear(CPoint16 point, int16_t tolerance) const
{
    for (auto it = mWires.rbegin(); it != mWires.rend(); ++it)
        if ((*it)->IsNear(point, tolerance))
            return it->get();
    return nullptr;
}

CircuitWire* CircuitWireLayout::FindWireThrough(CircuitBoardPosition hole) const
{
    for (auto it = mWires.rbegin(); it != mWires.rend(); ++it)
        if ((*it)->PassesThrough(hole))
            return it->get();
    return nullptr;
}

// Looks the wire up through the circuit's nodes instead of comparing holes. A hole without a node,
// or two holes on the same node, gives null.
CircuitWire* CircuitWireLayout::FindWireBetween(CircuitBoardPosition a, CircuitBoardPosition b) const
{
    ENetWorkNode* na = mBoard->FindHoleNode(a);
    ENetWorkNode* nb = mBoard->FindHoleNode(b);
    if (!na || !nb || na == nb)
        return nullptr;
    CircuitWireLocater locater(this);
    ForEachSharedRouter(locater, na, nb);
    return locater.GetWire();
}

// Only the newest wire counts: a locked wire that lies under an unlocked one through the same hole
// does not refuse it.
int16_t CircuitWireLayout::AcceptsHole(CircuitBoardPosition hole) const
{
    // The wire a connector dropped there would split decides: the newest
    // one through the hole.
    const CircuitWire* wire = FindWireThrough(hole);
    return wire && wire->IsSelected() ? 0 : 1;
}

// Compares addresses without following the pointer, so it can be asked about a wire that may be
// gone already.
bool CircuitWireLayout::Owns(const CircuitWire* wire) const
{
    return std::any_of(mWires.begin(), mWires.end(), [wire](const auto& w) { return w.get() == wire; });
}

// Wires are written oldest first, and Read adds them in the same order, so which wire lies on top
// and which is found first survive saving and loading.
void CircuitWireLayout::Write(DataWriter* writer) const
{
    writer->WriteValue(static_cast<int16_t>(mWires.size()));
    for (const auto& wire : mWires)
        wire->Write(writer);
}

// Replaces all wires with those of the record. It is all or nothing: one refused wire empties the
// layout again and returns false, and the wires from before the call are not brought back.
bool CircuitWireLayout::Read(DataReader* reader)
{
    DeleteAllWires();
    const int16_t count = reader->ReadValue<int16_t>();
    // The count is held against the bytes left before the loop starts, in 64 bits so that the
    // product cannot overflow. A negative count is refused as well.
    if (reader->Failed() || count < 0 || int64_t{count} * kWireRecordSize > reader->Remaining()) {
        platform::Trace("CircuitWireLayout: a wire section of %d wires is cut short\n", count);
        return false;
    }
    for (int16_t i = 0; i < count; ++i) {
        int16_t v[7];
        for (int16_t& value : v)
            value = reader->ReadValue<int16_t>();
        const CircuitBoardPosition first(v[2], v[3]);
        const CircuitBoardPosition second(v[4], v[5]);
        // The failure test comes first, so values from a failed read are neither checked nor used.
        // In v, 0 and 1 are type and variant, 2 to 5 the two holes and 6 the selection.
        if (reader->Failed() || !TakesWireRecord(first, second, v[0], v[1]) ||
            !CreateWire(first, second, v[0], v[1], v[6])) {
            platform::Trace("CircuitWireLayout: wire record %d refused\n", i);
            DeleteAllWires();
            return false;
        }
    }
    return true;
}

// Checks a record before a wire is made of it. The table is walked within the same bounds as in
// SelectWireType, and with no table every record is refused.
bool CircuitWireLayout::TakesWireRecord(CircuitBoardPosition first, CircuitBoardPosition second, int16_t type,
                                        int16_t variant)
{
    if (first == second || !IsOnGrid(first) || !IsOnGrid(second))
        return false;
    // A type the table does not list would be drawn as another.
    const auto* table = static_cast<const uint8_t*>(mTable.mData);
    if (!table || mTableSize < kTableCountSize)
        return false;
    const int32_t count = RecordInt16(table);
    for (int32_t i = 0; i < count && kTableCountSize + (i + 1) * kTableEntrySize <= mTableSize; ++i) {
        const uint8_t* entry = table + kTableCountSize + i * kTableEntrySize;
        if (RecordInt16(entry) == type && RecordInt16(entry + 2) == variant)
            return true;
    }
    return false;
}

void CircuitWireLayout::StampInto(int16_t picture, CPoint16 point) const
{
    CopyBitmapRect(mPicture, mLayer->GetImageRect(), picture, point, kCopyTransparent, nullptr);
}

// Lays a chain of wires from h1 to h2 with a joint at every hole on the way that has a node. If
// the path is h1, a, b, h2 and only b has a node, it lays h1 to b and then b to h2. The list in
// `laid` is emptied first and gets the wires of this chain, not the halves of a wire split on the
// way.
void CircuitWireLayout::LayWiresAlongPath(CircuitBoardPosition h1, CircuitBoardPosition h2, int16_t type,
                                          int16_t variant, int32_t selection, std::vector<CircuitWire*>* laid)
{
    if (laid)
        laid->clear();
    // An end without a node may lie in the middle of a wire. Splitting that wire there puts an end
    // of each half on the hole, so the new chain meets it.
    for (CircuitBoardPosition end : {h1, h2})
        if (!mBoard->FindHoleNode(end))
            if (CircuitWire* through = FindWireThrough(end))
                SplitWireAt(through, end);

    auto lay = [&](CircuitBoardPosition from, CircuitBoardPosition to) {
        CircuitWire* wire = CreateWire(from, to, type, variant, selection);
        if (wire && laid)
            laid->push_back(wire);
    };
    const std::vector<CircuitBoardPosition> holes = ListWireHoles(h1, h2);
    CircuitBoardPosition start = h1;
    for (size_t i = 1; i < holes.size(); ++i) {
        const CircuitBoardPosition hole = holes[i];
        ENetWorkNode* node = mBoard->FindHoleNode(hole);
        if (!node)
            continue;
        bool joined = false;
        if (ENetWorkNode* from = mBoard->FindHoleNode(start)) {
            ENetWorkRouter* shared = FindSharedRouter(from, node);
            auto* wire = dynamic_cast<CircuitWire*>(shared);
            // An unlocked wire of this layout between the two nodes is replaced by the new one.
            // Anything else that already joins them, such as a locked wire, stays, and this
            // stretch gets no second wire.
            if (wire && Owns(wire) && !wire->IsSelected())
                DeleteWire(wire);
            else
                joined = shared != nullptr;
        }
        if (!joined)
            lay(start, hole);
        start = hole;
    }
    // Reached with work to do when h2 has no node: the loop passed over it, and the last stretch
    // is still open.
    if (start != h2)
        lay(start, h2);
}

// Replaces the wire with two that meet at the hole, both with the old type, variant and selection.
// These are copied first because DeleteWire destroys the wire, so the caller's pointer is dead
// afterwards. The halves are added as the newest wires and lose the old one's place.
void CircuitWireLayout::SplitWireAt(CircuitWire* wire, CircuitBoardPosition hole)
{
    if (!Owns(wire))
        return;
    const CircuitBoardPosition first = wire->FirstHole();
    const CircuitBoardPosition second = wire->SecondHole();
    const int16_t type = wire->GetType();
    const int16_t variant = wire->GetVariant();
    const int32_t selection = wire->GetSelectState();
    DeleteWire(wire);
    CreateWire(first, hole, type, variant, selection);
    CreateWire(hole, second, type, variant, selection);
}

void CircuitWireLayout::RemoveWiresBetweenPartHoles(CircuitPart* part)
{
    const std::vector<Connector*> legs = part->ConnectorList();
    for (size_t i = 0; i < legs.size(); ++i)
        for (size_t j = i + 1; j < legs.size(); ++j) {
            CircuitWire* wire = FindWireBetween(legs[i]->GetHolePosition(), legs[j]->GetHolePosition());
            if (wire && !wire->IsSelected())
                DeleteWire(wire);
        }
}

// Goes through the pairs as RemoveWiresBetweenPartHoles does, but by the pending holes of the legs
// instead of their present ones, and it changes nothing.
int16_t CircuitWireLayout::HasSelectedWireBetweenPartHoles(CircuitPart* part)
{
    const std::vector<Connector*> legs = part->ConnectorList();
    for (size_t i = 0; i < legs.size(); ++i)
        for (size_t j = i + 1; j < legs.size(); ++j) {
            CircuitWire* wire = FindWireBetween(legs[i]->GetPendingHole(), legs[j]->GetPendingHole());
            if (wire && wire->IsSelected())
                return 1;
        }
    return 0;
}

int16_t CircuitWireLayout::StartWire(CircuitBoardPosition hole)
{
    const int16_t type = GetWireType();
    const int16_t variant = GetWireVariant();
    CircuitBoardPosition chosen = kNoPosition;
    int16_t result = CircuitWireEditor::kReleasedNowhere;
    {
        // The inner block ends the editor, and the item of its rubber line with it, before the
        // outcome is acted on.
        CircuitWireEditor editor(this, type, variant, mSchematic, mLayer->GetLayer());
        result = editor.Run(hole, &chosen);
    }
    if (result != CircuitWireEditor::kReleasedOnHole) {
        PlayPartSound(kSoundRefused);
        return 0;
    }
    PlayPartSound(kSoundWireLaid);
    LayWiresAlongPath(hole, chosen, type, variant, kNotSelected, nullptr);
    return 1;
}

// A wire that the layer's loose test remembered goes first, since the point may lie beside its
// pixels. Otherwise the wire must be hit with no tolerance.
CircuitWire* CircuitWireLayout::WireUnder(CPoint16 point) const
{
    if (CircuitWire* remembered = mLayer->GetRememberedWire(); remembered && Owns(remembered))
        return remembered;
    return FindWireNear(point - mLayer->GetPosition(), 0);
}

CircuitBoardPosition CircuitWireLayout::FixedEndFor(const CircuitWire* wire, CPoint16 point,
                                                    CircuitBoardPosition* moving)
{
    // The ends' screen points against the point on screen.
    Connector* pivot = nullptr;
    // Below any squared distance, so an end exactly under the point still counts. With ends at x 0
    // and 40 on one line and the point at 30, the squares are 900 and 100, so the end at 0 stays
    // fixed. On a tie the first end listed is kept.
    int32_t farthest = -1;
    for (Connector* end : wire->ConnectorList()) {
        const CPoint16 at = end->GetBoardPoint();
        const int32_t dx = at.x - point.x;
        const int32_t dy = at.y - point.y;
        if (dx * dx + dy * dy > farthest) {
            farthest = dx * dx + dy * dy;
            pivot = end;
        }
    }
    const CircuitBoardPosition fixed = pivot ? pivot->GetHolePosition() : wire->FirstHole();
    if (moving)
        *moving = fixed == wire->FirstHole() ? wire->SecondHole() : wire->FirstHole();
    return fixed;
}

void CircuitWireLayout::PlayDeleteSound() const
{
    PlayPartSound(mSchematic ? kSoundDeleteSchematic : kSoundDeleteReal);
}

// The order of the tests decides what a press does: carry the selection, toggle the lock with Alt,
// refuse a locked wire, delete, and only then drag an end. A wire that Alt has just unlocked can
// go straight on to the last two. The return value is 1 if the press had an effect, and a refusal
// or a press without a drag gives 0 unless Alt toggled the wire.
int16_t CircuitWireLayout::ItemClicked(CPoint16 point, EEventSource* source, int16_t modifiers)
{
    if (source != mLayer.get())
        return EDirector::ItemClicked(point, source, modifiers);
    CircuitWire* wire = WireUnder(point);
    if (!wire)
        return 0;
    // A wire of the board's selection carries the whole selection.
    if (mBoard->IsWireInSelection(wire)) {
        mBoard->DragSelection(point);
        return 1;
    }
    mBoard->ClearSelection();
    bool toggled = false;
    if (modifiers & kModifierAlt) {
        EndHover();
        mBoard->UnhighlightHole();
        ECursorManager::SetCurrentCursor(kCursorDefault);
        wire->ToggleSelected();
        toggled = true;
    }
    if (wire->IsSelected()) {
        // A locked wire cannot be changed.
        PlayPartSound(kSoundRefused);
        return toggled ? 1 : 0;
    }
    if (GetEditMode() == kEditModeDelete) {
        PlayDeleteSound();
        DeleteWire(wire);
        return 1;
    }
    // Waiting for the drag can outlast the layout or the wire, so both are held weakly and asked
    // for again before either is used.
    EWeakRef<CircuitWireLayout> self(this);
    EWeakRef<CircuitWire> held(wire);
    if (!WaitForDragStart(kDragStartBox) || !self.Get() || !held.Get())
        return toggled ? 1 : 0;

    // The end farther from the pointer stays; the other one is carried.
    CircuitBoardPosition moving = kNoPosition;
    // Measured from where the button went down, not from where the pointer has moved to since.
    const CircuitBoardPosition fixed = FixedEndFor(wire, ECursorManager::CurrentClickPoint(), &moving);
    // All that is needed to lay the wire again is copied now, because DeleteWire destroys it
    // before the editor runs.
    const CircuitBoardPosition first = wire->FirstHole();
    const CircuitBoardPosition second = wire->SecondHole();
    const int16_t type = wire->GetType();
    const int16_t variant = wire->GetVariant();
    const int32_t selection = wire->GetSelectState();
    mBoard->UnhighlightHole();
    DeleteWire(wire);
    mBoard->SolveNow();
    CircuitBoardPosition chosen = kNoPosition;
    int16_t result = CircuitWireEditor::kReleasedNowhere;
    {
        CircuitWireEditor editor(this, type, variant, mSchematic, mLayer->GetLayer());
        result = editor.Run(fixed, &chosen);
    }
    // The layout can go while the editor's loop runs. The editor then reports a release over
    // nowhere, and without this test the default case would lay wires in a layout that no longer
    // exists.
    if (!self.Get())
        return 1;
    switch (result) {
    case CircuitWireEditor::kReleasedOnHole:
        PlayPartSound(kSoundWireLaid);
        LayWiresAlongPath(fixed, chosen, type, variant, selection, nullptr);
        break;
    // Dropping the end on the fixed hole is a way to delete: the wire is already gone, so only the
    // sound is left to do.
    case CircuitWireEditor::kReleasedOnFixed:
        PlayDeleteSound();
        break;
    default:
        // Put back as it was, its ends in their old order.
        PlayPartSound(kSoundRefused);
        LayWiresAlongPath(first, second, type, variant, selection, nullptr);
        break;
    }
    return 1;
}

// Picks the cursor by the first case that fits, with the lock ahead of delete mode and that ahead
// of the selection. For a wire that can be reshaped it highlights the end that would stay, by the
// same rule as the drag in ItemClicked.
void CircuitWireLayout::UpdateWireHover(CPoint16 point)
{
    CircuitWire* wire = WireUnder(point);
    if (!wire) {
        ECursorManager::SetCurrentCursor(kCursorDefault);
        return;
    }
    if (wire->IsSelected()) {
        ECursorManager::SetCurrentCursor(kCursorLocked);
        return;
    }
    if (GetEditMode() == kEditModeDelete) {
        ECursorManager::SetCurrentCursor(kCursorDelete);
        return;
    }
    if (mBoard->IsWireInSelection(wire)) {
        mBoard->UnhighlightHole();
        ECursorManager::SetCurrentCursor(kCursorMove);
        return;
    }
    mBoard->HighlightHole(FixedEndFor(wire, point, nullptr));
    ECursorManager::SetCurrentCursor(kCursorWireEnd);
}

void CircuitWireLayout::ItemMouseEnter(EEventSource* source, CPoint16 point)
{
    if (source == mLayer.get())
        UpdateWireHover(point);
    else
        EDirector::ItemMouseEnter(source, point);
}

void CircuitWireLayout::ItemMouseWithin(EEventSource* source, CPoint16 point)
{
    if (source == mLayer.get())
        UpdateWireHover(point);
    else
        EDirector::ItemMouseWithin(source, point);
}

void CircuitWireLayout::ItemMouseLeave(EEventSource* source)
{
    if (source != mLayer.get()) {
        EDirector::ItemMouseLeave(source);
        return;
    }
    mBoard->UnhighlightHole();
    ECursorManager::SetCurrentCursor(kCursorDefault);
}

int32_t CircuitWireLayout::IndexOf(const CircuitWire* wire) const
{
    for (size_t i = 0; i < mWires.size(); ++i)
        if (mWires[i].get() == wire)
            return static_cast<int32_t>(i);
    return -1;
}

// The index counts from the oldest wire and applies after the wire was taken out: in A B C D,
// moving A to 2 gives B C A D. An index past the end makes the wire the newest; a negative one, or
// an unknown wire, changes nothing. The picture is not redrawn here.
void CircuitWireLayout::MoveWireTo(CircuitWire* wire, int32_t index)
{
    const int32_t at = IndexOf(wire);
    if (at < 0 || index < 0)
        return;
    // The step notes go by index, and a move leaves the number of wires the same, so the size test
    // in StepElectronBalls would not notice it.
    mStepShownHolds = false;
    std::unique_ptr<CircuitWire> held = std::move(mWires[static_cast<size_t>(at)]);
    mWires.erase(mWires.begin() + at);
    const size_t to = std::min(static_cast<size_t>(index), mWires.size());
    mWires.insert(mWires.begin() + static_cast<std::ptrdiff_t>(to), std::move(held));
}

// The reverse of the stored order, so places here do not match IndexOf: of three wires, the first
// one listed has index 2.
std::vector<CircuitWire*> CircuitWireLayout::Wires() const
{
    std::vector<CircuitWire*> newestFirst;
    for (auto it = mWires.rbegin(); it != mWires.rend(); ++it)
        newestFirst.push_back(it->get());
    return newestFirst;
}

// Measures the pixels really in the picture, so it has to run after clearing and redrawing. Equal
// top and bottom mean that nothing is drawn, and the area stays empty.
void CircuitWireLayout::RecomputeDrawnArea()
{
    mDrawnArea = CRect16();
    if (mWires.empty())
        return;
    CRect16 drawn;
    TrimBitmapRect(&drawn, mPicture, kWholeBitmap);
    if (drawn.top != drawn.bottom)
        mDrawnArea = drawn;
}

// Takes a rect in picture coordinates and moves it by the layer's position to get the screen rect;
// an empty one is dropped.
void CircuitWireLayout::InvalidatePictureRect(const CRect16& rect)
{
    if (rect.IsEmpty())
        return;
    const CRect16 screen = rect + mLayer->GetPosition();
    InvalRect(&screen);
}

// Wipes the picture alone: redrawing, invalidating and the drawn area are left to the caller. The
// step notes go too, as they describe pixels that are no longer there.
void CircuitWireLayout::ClearPicture()
{
    mStepShownHolds = false;
    if (mPicture >= 0)
        FillBitmap(mPicture, 0, 0);
}
