// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/CircuitBoard.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "Foundation/DataWriter.h"

#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/BitmapRoutines.h"
#include "Engine/Display/SpriteCalls.h"
#include "Platform/Trace.h"
#include "Ruvuzivi/Parts/CircuitBoardPart.h"
#include "Ruvuzivi/Parts/CircuitFloater.h"
#include "Ruvuzivi/Parts/CircuitLabPort.h"
#include "Ruvuzivi/Parts/Connector.h"
#include "Ruvuzivi/Simulator/CircuitAnalyzer.h"
#include "Ruvuzivi/Simulator/CircuitNode.h"
#include "Ruvuzivi/Workbench/CircuitBoardConnectors.h"
#include "Ruvuzivi/Workbench/CircuitBoardSelection.h"
#include "Ruvuzivi/Workbench/CircuitBuilder.h"
#include "Ruvuzivi/Workbench/CircuitWire.h"
#include "Ruvuzivi/Workbench/CircuitWireLayer.h"
#include "Ruvuzivi/Workbench/CircuitWireLayout.h"
#include "Ruvuzivi/Workbench/ConnectorLayer.h"
#include "Visual/ECursorManager.h"
#include "Visual/EDirectorRouting.h"
#include "Visual/EDragIdler.h"
#include "Visual/ESoundPlayer.h"

namespace {

constexpr int16_t kKeyBackspace = 8;
constexpr int16_t kKeyDelete = 46;
// How far the pointer must move with the button held before a wire starts.
constexpr CPoint16 kWireStartHalfSize{3, 3};
// How far from a grid corner a point still snaps to its hole.
constexpr int kSnapReach = 7;

// The zeros stand when GetSpriteSize fills in nothing, so such a picture counts as empty;
// GetFrameRect and the callers that test IsEmpty build on this.
CPoint16 SizeOf(int16_t picture)
{
    int16_t w = 0, h = 0;
    GetSpriteSize(picture, &w, &h);
    return CPoint16(w, h);
}

CPoint16 TopLeft(const CRect16& r) { return CPoint16(r.left, r.top); }

// The margin is zero or negative for cells of two pixels or more, so adding it to the left or top
// edge widens the catch area. A cell of 10 gives 1 - 5 = -4; from 14 up the 7 caps it at -6, so
// the area reaches 6 pixels left of the first column.
int16_t SnapMarginOf(int16_t cell) { return static_cast<int16_t>(1 - std::min(cell / 2, 7)); }

} // namespace

// The base class opens the background first, because the frame rectangle read in the body comes
// from it. A missing picture only leaves a trace: the board is still built, and methods such as
// ContainsItem and RenderToBitmap answer for the empty frame themselves.
CircuitBoard::CircuitBoard(EDirector* owner, int16_t open, CPoint16 origin, int16_t realBackground,
                           int16_t schematicBackground, int16_t layer, CPoint16 cellSize, CPoint16 holeInset,
                           int16_t schematic, int16_t electronBallsShown)
    : ScrollScreen(owner, kAnchorLeft, open, origin, layer, schematic ? schematicBackground : realBackground,
                   kBoardSlideStep, kBoardSlideDelay, kBoardSlideSound, 0),
      mSchematic(schematic ? 1 : 0), mRealBackground(realBackground), mSchematicBackground(schematicBackground),
      mLayer(layer), mBallsShown(electronBallsShown), mCellSize(cellSize), mHoleInset(holeInset),
      mSnapMargin(SnapMarginOf(cellSize.x), SnapMarginOf(cellSize.y))
{
    const CRect16 frame = GetFrameRect();
    if (frame.IsEmpty())
        platform::Trace("Warning! The board picture %d is missing: the board takes no part\n",
                        static_cast<int>(GetBackgroundResource()));
    // The helpers are built one after another and hole drawing can be asked for in between, which
    // is why DrawHoleImage and SplitWireAt test their pointers. The analyzer comes last, since
    // SolveNow does nothing without it.
    mWireLayout = std::make_unique<CircuitWireLayout>(this, this, kLabWireTable, 0, 0, mSchematic, mBallsShown);
    mConnectorLayer = std::make_unique<ConnectorLayer>(this, TopLeft(frame), CPoint16(frame.Width(), frame.Height()),
                                                       GetLayer(kBoardLayerHoles));
    mConnectorLayer->SetBounds(GetBackgroundRect());
    // An Undo right after the first change empties the board again.
    SaveEmptyState(mPreviousSnapshot);
    SaveEmptyState(mCurrentSnapshot);
    mSelection = std::make_unique<CircuitBoardRectangularSelection>(this);
    mAnalyzer = std::make_unique<CircuitAnalyzer>(this);
    SolveNow();
}

// Taking the board down happens in two stages: RefreshScreen takes wires, parts and floaters off
// while the wire layout, hole layer and analyzer still exist, and only then are those helpers
// released. Resetting a helper earlier would leave that removal without the object it works
// through.
CircuitBoard::~CircuitBoard()
{
    mPreviousSnapshot.reset();
    mCurrentSnapshot.reset();
    RefreshScreen();
    // Marks and highlight are dropped without repainting, as the hole layer is about to go as
    // well.
    mMarked.clear();
    mHighlighted = kNoPosition;
    mWireLayout.reset();
    mHoles.DeleteAllNodes();
    mAnalyzer.reset();
    mConnectorLayer.reset();
    mSelection.reset();
}

// ---- events ----

bool CircuitBoard::IsBoardItem(EEventSource* source) const
{
    // The null test comes first because GetBackground() or the hole layer may be null too, and a
    // null source would then compare equal to it. Background and hole layer count as one surface,
    // so the mouse methods treat a move over either alike.
    return source && (source == static_cast<EEventSource*>(GetBackground()) ||
                      source == static_cast<EEventSource*>(mConnectorLayer.get()));
}

void CircuitBoard::ItemMouseEnter(EEventSource* source, CPoint16 point)
{
    if (IsBoardItem(source))
        UpdateHoleHover(point);
    else
        ScrollScreen::ItemMouseEnter(source, point);
}

void CircuitBoard::ItemMouseWithin(EEventSource* source, CPoint16 point)
{
    if (IsBoardItem(source))
        UpdateHoleHover(point);
    else
        ScrollScreen::ItemMouseWithin(source, point);
}

void CircuitBoard::ItemMouseLeave(EEventSource* source)
{
    if (IsBoardItem(source)) {
        ClearHoleMarks();
        ECursorManager::SetCurrentCursor(0);
    } else {
        ScrollScreen::ItemMouseLeave(source);
    }
}

// The answer is 1 only when something was really deleted; with another key or nothing selected it
// is 0 and no sound is played.
int16_t CircuitBoard::Key(int16_t keyCode, int16_t)
{
    if (keyCode != kKeyBackspace && keyCode != kKeyDelete)
        return 0;
    if (!DeleteSelection())
        return 0;
    PlayPartSound(mSchematic ? kSoundDeleteSchematic : kSoundDeleteReal);
    return 1;
}

int16_t CircuitBoard::ItemClicked(CPoint16 point, EEventSource* source, int16_t modifiers)
{
    if (!IsBoardItem(source))
        return ScrollScreen::ItemClicked(point, source, modifiers);
    // With Control held the click never starts a wire: the editor goes into move mode and the
    // rubber band takes over, with the free-hole mark removed first.
    if (modifiers & kModifierControl) {
        ::SetEditMode(kEditModeMove);
        ClearHoleMarks();
        ECursorManager::SetCurrentCursor(kCursorRubberBand);
        return TrackRubberBand(point);
    }
    // This stands before the hole test, so a plain click anywhere on the board drops the
    // selection, even between holes or in delete mode.
    ClearSelection();
    CircuitBoardPosition hole;
    if (!SnapToHole(point, &hole) || ::GetEditMode() == kEditModeDelete)
        return 0;
    // The board can be destroyed while the wait for the drag runs. The weak reference is looked at
    // straight after the wait, before StartWire touches a member; the local hole is still valid
    // then.
    const EWeakRef<CircuitBoard> self(this);
    if (!WaitForDragStart(kWireStartHalfSize) || !self.Get())
        return 0;
    return StartWire(hole);
}

// Only kSolutionReady is handled here, and its parameter must be a pointer to an SCircuitState
// packed into an integer. Parts take in the solution first, then the wires move their electron
// balls.
void CircuitBoard::Command(int16_t code, intptr_t parameter)
{
    if (code != kSolutionReady) {
        ScrollScreen::Command(code, parameter);
        return;
    }
    auto* state = reinterpret_cast<SCircuitState*>(parameter);
    // A part may leave the board (it breaks, it is dropped) while it
    // updates: the walk goes over a copy, skipping those gone meanwhile.
    const std::vector<CircuitPart*> parts = mParts;
    for (CircuitPart* part : parts)
        if (HasPart(part))
            part->UpdateAfterSolution(state);
    UpdateWiresAfterSolution(state);
}

// Prepares the slide by drawing the whole board into one picture and making it the background, so
// the separate items can stay hidden while it moves. AfterSlide must follow: it puts the real
// background and the items back and releases the lock taken here.
void CircuitBoard::BeforeSlide()
{
    mSlideLock = std::make_unique<EPumpLock>(GetCurrentDirector());
    if ((GetBackground() && GetBackground()->IsHovered()) || (mConnectorLayer && mConnectorLayer->IsHovered()))
        EndHover();
    if (CircuitBuilder* builder = CircuitBuilder::GetInstance())
        builder->BoardWillSlide(this);
    // The selection goes before the picture is made, so it is cleared from the board by the time
    // the parts are stamped.
    ClearSelection();
    if (!IsShown())
        return;
    // The picture has to be made before anything is hidden, because RenderToBitmap skips parts and
    // floaters that are not visible. If it fails, the items stay shown and the board keeps its
    // normal background.
    const int16_t picture = RenderToBitmap(1);
    if (picture < 0)
        return;
    mSlidePicture = picture;
    // The background takes the picture over and frees it when replaced.
    SetBackground(picture);
    // Read back from the background, since AfterSlide compares this id with
    // GetBackgroundResource() to tell whether the slide picture is still in place.
    mSlidePicture = GetBackgroundResource();
    ShowWires(0);
    mConnectorLayer->Hide(kShowPlain);
    for (CircuitPart* part : mParts)
        if (auto* picturePart = dynamic_cast<CircuitBoardPart*>(part))
            picturePart->Hide(kShowPlain);
    for (CircuitFloater* floater : mFloaters)
        floater->Hide(kShowPlain);
}

// Undoes BeforeSlide. The items did not travel with the background, so wires, hole layer, parts
// and floaters are first lined up with its new place and only then shown; the other order would
// show them at their old places. The bounds are worked out anew as well, because PartBounds
// depends on whether the board is open.
void CircuitBoard::AfterSlide()
{
    const CRect16 frame = GetFrameRect();
    mWireLayout->AlignToBoard();
    mConnectorLayer->SetPosition(TopLeft(frame));
    const CRect16 bounds = PartBounds();
    for (CircuitPart* part : mParts)
        if (auto* picturePart = dynamic_cast<CircuitBoardPart*>(part)) {
            picturePart->AlignToHoles();
            picturePart->SetBounds(bounds);
        }
    for (CircuitFloater* floater : mFloaters) {
        floater->AlignToBoard();
        floater->SetBounds(bounds);
    }
    if (IsShown()) {
        ShowWires(1);
        mConnectorLayer->Show(kShowPlain);
        for (CircuitPart* part : mParts)
            if (auto* picturePart = dynamic_cast<CircuitBoardPart*>(part))
                picturePart->Show(kShowPlain);
        for (CircuitFloater* floater : mFloaters)
            floater->Show(kShowPlain);
    }
    // The normal background returns only if the slide picture is still the current one. If another
    // was set meanwhile, or no slide picture was made (-1), the background is left as it is.
    if (mSlidePicture >= 0 && GetBackgroundResource() == mSlidePicture)
        SetBackground(mSchematic ? mSchematicBackground : mRealBackground);
    mSlidePicture = -1;
    // The builder is told while the pump lock is still held; the lock goes last, when the board is
    // complete again.
    if (CircuitBuilder* builder = CircuitBuilder::GetInstance())
        builder->BoardDidSlide(this);
    mSlideLock.reset();
}

// Empties the board: selection, wires, parts and floaters go in that order, and the circuit is
// solved once at the end instead of after each removal. Parts with a picture leave through
// RemoveFromBoard, the others just have their on-board flag cleared.
void CircuitBoard::RefreshScreen()
{
    ClearSelection();
    DeleteAllWires();
    // Taking a part off may take others with it: over a copy.
    const std::vector<CircuitPart*> parts = mParts;
    for (CircuitPart* part : parts) {
        if (!HasPart(part))
            continue;
        if (auto* picturePart = dynamic_cast<CircuitBoardPart*>(part))
            picturePart->RemoveFromBoard();
        else
            part->SetOnBoard(0);
    }
    // Whatever did not leave through its own slots is forgotten.
    mParts.clear();
    // Walked over a copy for the same reason as the parts. A floater that is no longer in
    // mFloaters is passed over by its pointer value alone, without being called.
    const std::vector<CircuitFloater*> floaters = mFloaters;
    for (CircuitFloater* floater : floaters)
        if (std::find(mFloaters.begin(), mFloaters.end(), floater) != mFloaters.end())
            floater->RemoveFromBoard();
    mFloaters.clear();
    SolveNow();
    if (IsShown())
        PurgeAllMemory();
}

// ---- holes ----

CRect16 CircuitBoard::GetFrameRect()
{
    // Location and size are read from the current background at each call, so hole positions
    // follow the board wherever it stands. The slide picture is made in the same size, which keeps
    // the rectangle right during a slide.
    const CPoint16 at = GetBackgroundLocation();
    const CPoint16 size = SizeOf(GetBackgroundResource());
    return CRect16(at, at + size);
}

// Gives the place of a hole from the frame's corner, columns along x and rows along y. With an
// inset of 10 and cells of 20 both ways, row 2, column 3 lies at (10 + 3 * 20, 10 + 2 * 20) = (70,
// 50).
CPoint16 CircuitBoard::HoleOffset(CircuitBoardPosition hole) const
{
    return CPoint16(mHoleInset.x + hole.mColumn * mCellSize.x, mHoleInset.y + hole.mRow * mCellSize.y);
}

CPoint16 CircuitBoard::HoleToPoint(CircuitBoardPosition hole) { return TopLeft(GetFrameRect()) + HoleOffset(hole); }

// Finds the hole near a screen point by testing the four corners of the grid cell around it.
// Without a match, *hole is kNoPosition and the answer is 0. In a locked wire the answer is 0 too,
// but *hole does name the hole found.
int16_t CircuitBoard::SnapToHole(CPoint16 point, CircuitBoardPosition* hole)
{
    *hole = kNoPosition;
    if (mCellSize.x <= 0 || mCellSize.y <= 0)
        return 0;
    const CRect16 frame = GetFrameRect();
    // The hole area, then the catch area around it.
    const int left = frame.left + mHoleInset.x;
    const int top = frame.top + mHoleInset.y;
    const int right = frame.right - mHoleInset.x - 1;
    const int bottom = frame.bottom - mHoleInset.y - 1;
    if (right <= left || bottom <= top)
        return 0;
    // The snap margins are normally negative, so this lets in points slightly outside the hole
    // area and the outer holes can be caught from both sides.
    if (point.x < left + mSnapMargin.x || point.x >= right - mSnapMargin.x || point.y < top + mSnapMargin.y ||
        point.y >= bottom - mSnapMargin.y)
        return 0;
    const int w = mCellSize.x;
    const int h = mCellSize.y;
    const int dx = point.x - left;
    const int dy = point.y - top;
    // One cell is added before dividing so that a point just left of the first column is not
    // rounded towards zero into the wrong cell. For w = 20, dx = 47 gives corners 40 and 60, and
    // 47 - 40 = 7 still snaps to column 2; dx = 48 is 8 and 12 away and snaps to none. For dx = -5
    // the corners are -20 and 0, which gives column 0.
    const int x0 = ((dx + w) / w - 1) * w;
    const int x1 = ((dx + w) / w) * w;
    const int y0 = ((dy + h) / h - 1) * h;
    const int y1 = ((dy + h) / h) * h;
    const int corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (const auto& corner : corners) {
        if (std::abs(dx - corner[0]) <= kSnapReach && std::abs(dy - corner[1]) <= kSnapReach) {
            *hole = CircuitBoardPosition(static_cast<int16_t>(corner[1] / h), static_cast<int16_t>(corner[0] / w));
            // Inside a locked wire no hole takes anything.
            return mWireLayout && !mWireLayout->AcceptsHole(*hole) ? 0 : 1;
        }
    }
    return 0;
}

// Tests the grid position alone, without asking whether a locked wire would refuse the hole as
// SnapToHole does.
bool CircuitBoard::HasHole(CircuitBoardPosition hole)
{
    if (hole.mRow < 0 || hole.mColumn < 0 || mCellSize.x <= 0 || mCellSize.y <= 0)
        return false;
    // SnapToHole's area, reckoned wide: a hole far off the board must not
    // wrap round onto the grid.
    const CRect16 frame = GetFrameRect();
    const int left = frame.left + mHoleInset.x;
    const int top = frame.top + mHoleInset.y;
    const int right = frame.right - mHoleInset.x - 1;
    const int bottom = frame.bottom - mHoleInset.y - 1;
    const int x = left + int{hole.mColumn} * mCellSize.x;
    const int y = top + int{hole.mRow} * mCellSize.y;
    return right > left && bottom > top && x >= left + mSnapMargin.x && x < right - mSnapMargin.x &&
           y >= top + mSnapMargin.y && y < bottom - mSnapMargin.y;
}

// A hole has a node only while at least one connector sits in it, so null is the normal answer for
// an empty hole. AttachConnector creates the node and DetachConnector deletes it.
CircuitBoardConnectors* CircuitBoard::FindHoleConnectors(CircuitBoardPosition hole)
{
    return static_cast<CircuitBoardConnectors*>(mHoles.FindNode(CircuitBoardConnectors::KeyOf(hole)));
}

ENetWorkNode* CircuitBoard::FindHoleNode(CircuitBoardPosition hole) { return FindHoleConnectors(hole); }

int32_t CircuitBoard::CountConnectorsAt(CircuitBoardPosition hole)
{
    CircuitBoardConnectors* node = FindHoleConnectors(hole);
    return node ? node->GetConnectors().GetCount() : 0;
}

CircuitNode* CircuitBoard::GetCircuitNodeAt(CircuitBoardPosition hole)
{
    CircuitBoardConnectors* node = FindHoleConnectors(hole);
    return node ? node->GetCircuitNode() : nullptr;
}

// The first connector in a hole creates its node and shows the connected marker, unless a mark or
// highlight covers the hole; PaintHoleState brings the marker out once that is gone. The connector
// is in the node before a passing wire is cut, so the hole already counts as occupied during the
// split.
void CircuitBoard::AttachConnector(Connector* connector)
{
    const CircuitBoardPosition hole = connector->GetHolePosition();
    CircuitBoardConnectors* node = FindHoleConnectors(hole);
    if (!node) {
        node = new CircuitBoardConnectors(this, hole);
        mHoles.AddNode(node);
        node->AttachConnector(connector);
        if (!IsHoleMarked(hole) && hole != mHighlighted)
            DrawHoleImage(hole, kHoleConnectedImage, kHoleImageOffset);
        // A wire read from lab data lies as it was saved: only a part's
        // leg cuts a wire passing through its hole.
        if (!dynamic_cast<CircuitWire*>(connector->GetOwnerPart()))
            SplitWireAt(hole);
    } else {
        node->AttachConnector(connector);
    }
    mModified = 1;
}

void CircuitBoard::DetachConnector(Connector* connector)
{
    CircuitBoardConnectors* node = FindHoleConnectors(connector->GetHolePosition());
    // A connector whose own node is not the one found at its hole is not attached there, and
    // taking it out would disturb the connectors that are.
    if (!node || connector->GetNode() != node)
        return;
    node->DetachConnector(connector);
    if (node->GetConnectors().IsEmpty()) {
        // The hole is copied out, and the node is taken out of mHoles before it is deleted, so
        // that no lookup can return a dead node.
        const CircuitBoardPosition hole = node->GetHole();
        if (!IsHoleMarked(hole) && hole != mHighlighted)
            EraseHoleImage(hole, kHoleConnectedImage, kHoleImageOffset);
        mHoles.RemoveNode(node);
        delete node;
    }
    mModified = 1;
}

// Repaints a hole from the present state, with a fixed rank: highlight, then mark, then connected,
// then empty. Callers must change mHighlighted, mMarked or the connectors first. Erasing clears
// the area of the connected image, so a larger marker would leave its rim behind.
void CircuitBoard::PaintHoleState(CircuitBoardPosition hole)
{
    if (hole == mHighlighted)
        DrawHoleImage(hole, kHoleHighlightedImage, kHoleImageOffset);
    else if (IsHoleMarked(hole))
        DrawHoleImage(hole, kHoleMarkedImage, kHoleImageOffset);
    else if (CountConnectorsAt(hole) > 0)
        DrawHoleImage(hole, kHoleConnectedImage, kHoleImageOffset);
    else
        EraseHoleImage(hole, kHoleConnectedImage, kHoleImageOffset);
}

void CircuitBoard::MarkHole(CircuitBoardPosition hole)
{
    if (IsHoleMarked(hole))
        return;
    mMarked.insert(hole);
    if (hole != mHighlighted)
        DrawHoleImage(hole, kHoleMarkedImage, kHoleImageOffset);
}

void CircuitBoard::ClearHoleMarks()
{
    // The set is emptied before painting because PaintHoleState asks IsHoleMarked; otherwise it
    // would draw the same marks again. The clear() after the move makes sure of it, as a
    // moved-from set need not be empty.
    const std::set<CircuitBoardPosition> marked = std::move(mMarked);
    mMarked.clear();
    for (const CircuitBoardPosition& hole : marked)
        if (hole != mHighlighted)
            PaintHoleState(hole);
}

void CircuitBoard::HighlightHole(CircuitBoardPosition hole)
{
    if (hole == mHighlighted)
        return;
    UnhighlightHole();
    mHighlighted = hole;
    DrawHoleImage(hole, kHoleHighlightedImage, kHoleImageOffset);
}

void CircuitBoard::UnhighlightHole()
{
    if (mHighlighted == kNoPosition)
        return;
    // The highlight is forgotten before the repaint, or PaintHoleState would still find the hole
    // highlighted and draw it so.
    const CircuitBoardPosition hole = mHighlighted;
    mHighlighted = kNoPosition;
    PaintHoleState(hole);
}

void CircuitBoard::DrawHoleImage(CircuitBoardPosition hole, int16_t picture, CPoint16 offset)
{
    if (!mConnectorLayer || !mConnectorLayer->HasPicture())
        return;
    // Two coordinate systems are in play: the marker is copied into the hole layer's picture
    // relative to the frame's corner, while the area to redraw is given in screen coordinates.
    const CPoint16 at = HoleToPoint(hole) + offset;
    const CPoint16 inLayer = at - TopLeft(GetFrameRect());
    CRect16 image;
    GetBitmapRect(&image, picture);
    if (image.IsEmpty())
        return;
    // The marker replaces whatever marker the hole showed.
    FillBitmapRect(mConnectorLayer->GetResourceId(), image + inLayer, 0, 0);
    CopyBitmapRect(picture, image, mConnectorLayer->GetResourceId(), inLayer, kCopyOpaque, nullptr);
    const CRect16 screen = image + at;
    InvalRect(&screen);
}

void CircuitBoard::EraseHoleImage(CircuitBoardPosition hole, int16_t picture, CPoint16 offset)
{
    if (!mConnectorLayer || !mConnectorLayer->HasPicture())
        return;
    const CPoint16 at = HoleToPoint(hole) + offset;
    CRect16 image;
    GetBitmapRect(&image, picture);
    if (image.IsEmpty())
        return;
    FillBitmapRect(mConnectorLayer->GetResourceId(), image + (at - TopLeft(GetFrameRect())), 0, 0);
    const CRect16 screen = image + at;
    InvalRect(&screen);
}

// Lists the holes whose centres lie exactly on the line, starting with `from` and ending with
// `to`. It steps along the longer axis and carries the shorter one as a remainder in e; a hole
// counts only when e is 0. From (row 0, column 0) to (2, 4), e runs 2, 0, 2, 0, which lists (0,0),
// (1,2) and (2,4). When both ends are the same, the hole is listed once.
void CircuitBoard::ListHolesOnLine(CircuitBoardPosition from, CircuitBoardPosition to,
                                   std::vector<CircuitBoardPosition>& out)
{
    out.clear();
    const int dr = std::abs(to.mRow - from.mRow);
    const int dc = std::abs(to.mColumn - from.mColumn);
    const int sr = to.mRow < from.mRow ? -1 : 1;
    const int sc = to.mColumn < from.mColumn ? -1 : 1;
    out.push_back(from);
    int r = from.mRow;
    int c = from.mColumn;
    int e = 0;
    if (dr < dc) {
        for (int i = 0; i < dc; ++i) {
            c += sc;
            e += dr;
            if (e >= dc) {
                r += sr;
                e -= dc;
            }
            if (e == 0)
                out.emplace_back(static_cast<int16_t>(r), static_cast<int16_t>(c));
        }
    } else {
        for (int i = 0; i < dr; ++i) {
            r += sr;
            e += dc;
            if (e >= dr) {
                c += sc;
                e -= dr;
            }
            if (e == 0)
                out.emplace_back(static_cast<int16_t>(r), static_cast<int16_t>(c));
        }
    }
}

void CircuitBoard::UpdateHoleHover(CPoint16 point)
{
    if (GetModifierState() & kModifierControl) {
        ClearHoleMarks();
        ECursorManager::SetCurrentCursor(kCursorRubberBand);
        return;
    }
    CircuitBoardPosition hole;
    if (::GetEditMode() != kEditModeDelete && SnapToHole(point, &hole)) {
        // Runs on each mouse move, so marks are repainted only when the pointer has reached
        // another hole.
        if (!(mMarked.size() == 1 && IsHoleMarked(hole))) {
            ClearHoleMarks();
            MarkHole(hole);
        }
        ECursorManager::SetCurrentCursor(kCursorFreeHole);
        return;
    }
    ClearHoleMarks();
    ECursorManager::SetCurrentCursor(0);
}

// ---- parts ----

bool CircuitBoard::HasPart(const CircuitPart* part) const
{
    return std::find(mParts.begin(), mParts.end(), part) != mParts.end();
}

// An open board lets its parts go anywhere on the screen; otherwise they are kept in the builder's
// work area, or on the screen when there is no builder.
CRect16 CircuitBoard::PartBounds() const
{
    if (IsOpen())
        return kScreenRect;
    CircuitBuilder* builder = CircuitBuilder::GetInstance();
    return builder ? builder->GetWorkAreaRect() : kScreenRect;
}

// Sets the part to the board's current view and puts it at the front of mParts. The list runs from
// newest to oldest: FindPartAt searches it forwards and RenderToBitmap draws it backwards. The
// erase first means that adding a part again moves it to the front instead of listing it twice.
void CircuitBoard::AddPart(CircuitPart* part)
{
    if (auto* picturePart = dynamic_cast<CircuitBoardPart*>(part)) {
        if (mSchematic)
            picturePart->ShowSchematic();
        else
            picturePart->ShowReal();
        if (!IsOpen())
            picturePart->SetBounds(PartBounds());
    }
    mParts.erase(std::remove(mParts.begin(), mParts.end(), part), mParts.end());
    mParts.insert(mParts.begin(), part);
    mModified = 1;
}

// Parts not named in `order` keep their sequence and come first, as the newest; the named ones
// follow in the given order. Parts A, B, C, D with order D, B become A, C, D, B. Named parts that
// have left the board are skipped, but `order` must not name one twice, or it would be listed
// twice.
void CircuitBoard::RestorePartOrder(const std::vector<CircuitPart*>& order)
{
    std::vector<CircuitPart*> sorted;
    for (CircuitPart* part : mParts)
        if (std::find(order.begin(), order.end(), part) == order.end())
            sorted.push_back(part);
    for (CircuitPart* part : order)
        if (HasPart(part))
            sorted.push_back(part);
    mParts = std::move(sorted);
}

void CircuitBoard::AddFloater(CircuitFloater* floater)
{
    if (!IsOpen())
        floater->SetBounds(PartBounds());
    mFloaters.erase(std::remove(mFloaters.begin(), mFloaters.end(), floater), mFloaters.end());
    mFloaters.insert(mFloaters.begin(), floater);
    mModified = 1;
}

void CircuitBoard::RemoveFloater(CircuitFloater* floater)
{
    mFloaters.erase(std::remove(mFloaters.begin(), mFloaters.end(), floater), mFloaters.end());
    mModified = 1;
}

// Either answer may be an empty function; FloaterClicked or FloaterEntered then reports false.
void CircuitBoard::SetFloaterAnswers(FloaterAnswer clicked, FloaterAnswer entered)
{
    mFloaterClicked = std::move(clicked);
    mFloaterEntered = std::move(entered);
}

bool CircuitBoard::FloaterClicked(CircuitFloater* floater) { return mFloaterClicked && mFloaterClicked(floater); }

bool CircuitBoard::FloaterEntered(CircuitFloater* floater) { return mFloaterEntered && mFloaterEntered(floater); }

void CircuitBoard::RemovePart(CircuitPart* part)
{
    mParts.erase(std::remove(mParts.begin(), mParts.end(), part), mParts.end());
    mModified = 1;
}

int16_t CircuitBoard::ContainsItem(EVisualItem* item)
{
    auto* picture = dynamic_cast<EAnimation*>(item);
    if (!picture || !GetBackground() || GetFrameRect().IsEmpty())
        return 0;
    return EAnimation::OpaqueOverlap(*picture, *GetBackground());
}

// Compares actual pixels, not rectangles, and leaves out the part itself and parts without a
// picture. With sameLayer set, parts on other layers do not count.
int16_t CircuitBoard::FindOverlappingPart(CircuitBoardPart* part, int16_t sameLayer)
{
    for (CircuitPart* other : mParts) {
        auto* picture = dynamic_cast<CircuitBoardPart*>(other);
        if (!picture || picture == part)
            continue;
        if (sameLayer && picture->GetLayer() != part->GetLayer())
            continue;
        if (EAnimation::PixelsTouch(*part, *picture))
            return 1;
    }
    return 0;
}

CircuitPart* CircuitBoard::FindPartAt(CPoint16 point)
{
    for (CircuitPart* part : mParts)
        if (auto* picture = dynamic_cast<CircuitBoardPart*>(part))
            if (picture->IsClickableAt(point, 0))
                return picture;
    return nullptr;
}

// ---- wires ----

int16_t CircuitBoard::StartWire(CircuitBoardPosition hole) { return mWireLayout->StartWire(hole); }

void CircuitBoard::SplitWireAt(CircuitBoardPosition hole)
{
    // The layout can be absent while the board is being built or taken down, and a hole with no
    // wire passing through needs no cut.
    if (mWireLayout)
        if (CircuitWire* wire = mWireLayout->FindWireThrough(hole))
            mWireLayout->SplitWireAt(wire, hole);
}

void CircuitBoard::RemoveWiresBetweenPartHoles(CircuitPart* part) { mWireLayout->RemoveWiresBetweenPartHoles(part); }

int16_t CircuitBoard::HasSelectedWireBetweenPartHoles(CircuitPart* part)
{
    return mWireLayout->HasSelectedWireBetweenPartHoles(part);
}

void CircuitBoard::UpdateWiresAfterSolution(SCircuitState*) { mWireLayout->StepElectronBalls(); }

void CircuitBoard::ShowWires(int16_t shown)
{
    if (shown)
        mWireLayout->GetLayer()->Show(kShowPlain);
    else
        mWireLayout->GetLayer()->Hide(kShowPlain);
}

void CircuitBoard::SetWiresSchematic(int16_t schematic)
{
    if (schematic)
        mWireLayout->ShowSchematic();
    else
        mWireLayout->ShowReal();
}

void CircuitBoard::DeleteAllWires()
{
    if (mWireLayout)
        mWireLayout->DeleteAllWires();
}

void CircuitBoard::StampWires(int16_t picture) { mWireLayout->StampInto(picture, CPoint16(0, 0)); }

// ---- the simulator ----

void CircuitBoard::SolveNow()
{
    if (mAnalyzer)
        mAnalyzer->Rebuild();
}

// ---- views ----

void CircuitBoard::ShowSchematic()
{
    // Returning early keeps the selection and avoids setting the pictures again when the view is
    // already right. After a real change, mSchematic also decides how AddPart shows new parts and
    // which background AfterSlide restores.
    if (mSchematic)
        return;
    ClearSelection();
    mSchematic = 1;
    SetBackground(mSchematicBackground);
    SetWiresSchematic(1);
    for (CircuitPart* part : mParts)
        if (auto* picture = dynamic_cast<CircuitBoardPart*>(part))
            picture->ShowSchematic();
}

void CircuitBoard::ShowReal()
{
    if (!mSchematic)
        return;
    ClearSelection();
    mSchematic = 0;
    SetBackground(mRealBackground);
    SetWiresSchematic(0);
    for (CircuitPart* part : mParts)
        if (auto* picture = dynamic_cast<CircuitBoardPart*>(part))
            picture->ShowReal();
}

void CircuitBoard::ShowBoard()
{
    if (IsShown())
        return;
    BeginLiveBackground();
    ShowWires(1);
    mConnectorLayer->Show(kShowPlain);
    for (CircuitPart* part : mParts)
        if (auto* picture = dynamic_cast<CircuitBoardPart*>(part))
            picture->Show(kShowPlain);
    for (CircuitFloater* floater : mFloaters)
        floater->Show(kShowPlain);
}

// Takes things down in the reverse of ShowBoard's order, floaters first and the background last.
// The parts stay in mParts, so ShowBoard can bring them back.
void CircuitBoard::HideBoard()
{
    if (!IsShown())
        return;
    ClearSelection();
    for (CircuitFloater* floater : mFloaters)
        floater->Hide(kShowPlain);
    for (CircuitPart* part : mParts)
        if (auto* picture = dynamic_cast<CircuitBoardPart*>(part))
            picture->Hide(kShowPlain);
    mConnectorLayer->Hide(kShowPlain);
    ShowWires(0);
    EndLiveBackground();
}

void CircuitBoard::StampItem(int16_t picture, EAnimation* item)
{
    const CRect16 visible = item->GetVisibleRect();
    if (visible.IsEmpty())
        return;
    // The visible rectangle is in screen coordinates: less the item's position it names the source
    // area, less the frame's corner the place in the picture. An item at (100, 50) on a board at
    // (40, 20) therefore lands at (60, 30) when fully visible.
    CopyBitmapRect(item->GetResourceId(), visible - item->GetPosition(), picture,
                   TopLeft(visible) - TopLeft(GetFrameRect()), kCopyTransparent, nullptr);
}

// Draws the board as it looks now into a new bitmap, from the bottom up: background, wires, hole
// markers, parts, floaters. The answer is -1 when the frame is empty or no bitmap can be made;
// otherwise the bitmap passes to the caller, who must free it or hand it on, as BeforeSlide does.
int16_t CircuitBoard::RenderToBitmap(int16_t)
{
    const CRect16 frame = GetFrameRect();
    if (frame.IsEmpty())
        return -1;
    const int16_t picture = NewBitmap(frame.Width(), frame.Height(), 1);
    if (picture < 0)
        return -1;
    CRect16 whole;
    GetBitmapRect(&whole, GetBackgroundResource());
    CopyBitmapRect(GetBackgroundResource(), whole, picture, CPoint16(0, 0), kCopyOpaque, nullptr);
    StampWires(picture);
    mConnectorLayer->StampInto(picture, CPoint16(0, 0));
    // Oldest first, so the newest part lies on top as on the screen.
    for (auto it = mParts.rbegin(); it != mParts.rend(); ++it)
        if (auto* part = dynamic_cast<CircuitBoardPart*>(*it))
            if (part->IsVisible())
                StampItem(picture, part);
    for (auto it = mFloaters.rbegin(); it != mFloaters.rend(); ++it)
        if ((*it)->IsVisible())
            StampItem(picture, *it);
    return picture;
}


