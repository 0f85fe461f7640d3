// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/CircuitRotateablePart.h"

#include "Engine/Core/CoreCalls.h"
#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "Ruvuzivi/Parts/CircuitBoardPort.h"
#include "Ruvuzivi/Parts/CircuitLabPort.h"
#include "Ruvuzivi/Parts/Connector.h"
#include "Ruvuzivi/Parts/PartGeometry.h"
#include "Ruvuzivi/Parts/Records/PartRecords.h"
#include "Visual/ECursorManager.h"

namespace {

// An angle NormaliseQuarterTurn refuses counts as 0, so the constructor has a usable angle
// whatever it is given.
int16_t QuarterTurnOr0(int16_t angle)
{
    int16_t normalised = 0;
    return NormaliseQuarterTurn(angle, &normalised) ? normalised : int16_t{0};
}

// The angle, or a quarter turn on when the files lack its picture (its
// supply has the other; callers refuse such an angle before).
int16_t AngleWithPicture(int16_t angle, const SRotationImages& images)
{
    // The step of 90 is not checked again: with the picture for 270 missing the result is (270 +
    // 90) % 360 = 0, and that picture is taken to exist.
    const int16_t turn = QuarterTurnOr0(angle);
    return images.HasPictureFor(turn) ? turn : static_cast<int16_t>((turn + 90) % 360);
}

} // namespace

// The base is built before mAngle and mImages, so its arguments work from the parameters. The
// calls to AngleWithPicture must stay alike, or descriptor, column and mAngle would disagree.
CircuitRotateablePart::CircuitRotateablePart(EDirector* owner, CPoint16 position, int16_t layer, int16_t angle,
                                             int16_t schematicShown, const CString2& name,
                                             SCircuitPartSignature signature, const SRotationImages& images)
    : CircuitBoardPart(owner, name, signature, position, images.DescriptorFor(AngleWithPicture(angle, images)),
                       layer, schematicShown, 0, images.ColumnFor(AngleWithPicture(angle, images), schematicShown)),
      mAngle(AngleWithPicture(angle, images)), mImages(images)
{
}

// The offset comes in as it is at angle 0 and is stored turned to mAngle. ApplyAngle relies on
// this when it turns stored offsets from the old angle to the new.
Connector* CircuitRotateablePart::CreateConnector(int16_t id, int16_t terminal, CPoint16 offset)
{
    return CircuitBoardPart::CreateConnector(
        id, terminal, partrec::TurnPoint(offset, 0, mAngle, mImages.GetWidth(), mImages.GetHeight()));
}

int16_t CircuitRotateablePart::IsDropSpotFree()
{
    // After PrepareDrop the pending board counts, before the one the part is on. With neither, the
    // spot is not free.
    CircuitBoardPort* board = GetPendingBoard() ? GetPendingBoard() : GetBoard();
    return board && board->FindOverlappingPart(this, 1) == 0 ? 1 : 0;
}

void CircuitRotateablePart::ShowSchematicFrame() { SetCell(GetRow(), mImages.ColumnFor(mAngle, 1)); }

void CircuitRotateablePart::ShowRealFrame() { SetCell(GetRow(), mImages.ColumnFor(mAngle, 0)); }

// Four 16-bit words in the order ReadPartPlacement reads them: row, column, angle, selection. The
// two must change together.
void CircuitRotateablePart::Write(DataWriter* writer)
{
    const Connector* first = FirstConnector();
    const CircuitBoardPosition hole = first ? first->GetHolePosition() : kNoPosition;
    writer->WriteValue<int16_t>(hole.mRow);
    writer->WriteValue<int16_t>(hole.mColumn);
    writer->WriteValue<int16_t>(mAngle);
    writer->WriteValue<int16_t>(static_cast<int16_t>(GetSelectState()));
}

void CircuitRotateablePart::Rotate(int16_t step)
{
    // Wait also runs when TurnBy only moved its aim, since that answers true as well.
    if (TurnBy(step))
        Wait(0);
}

// A refused angle changes nothing. The present angle answers true without ApplyAngle, so a part on
// the board stays in its holes.
bool CircuitRotateablePart::SetAngle(int32_t angle)
{
    int16_t normalised = 0;
    if (!NormaliseQuarterTurn(angle, &normalised) || !mImages.HasPictureFor(normalised))
        return false;
    mAimAhead = 0;
    if (normalised != mAngle) {
        const int16_t old = mAngle;
        mAngle = normalised;
        ApplyAngle(old, normalised);
    }
    return true;
}

// Example: at 0 with no picture for 90, a step of 90 leaves the part alone and sets mAimAhead to
// 90. The next step of 90 aims at 180 and turns the part there in one go.
bool CircuitRotateablePart::TurnBy(int32_t step)
{
    int16_t turn = 0;
    if (!NormaliseQuarterTurn(step, &turn))
        return false;
    // The turns of a drag aim at an angle; while the files lack the
    // picture for it, the part stays at the last angle it has a picture
    // for, and follows again when the aim comes round to one.
    const auto aim = static_cast<int16_t>((mAngle + mAimAhead + turn) % 360);
    if (!mImages.HasPictureFor(aim)) {
        mAimAhead = static_cast<int16_t>((aim - mAngle + 360) % 360);
        return true;
    }
    mAimAhead = 0;
    // Adding 360 keeps the difference from going negative: from 270 to an aim of 0 it is (0 - 270
    // + 360) % 360 = 90. Zero means the aim came back to the present angle, and nothing is
    // applied.
    turn = static_cast<int16_t>((aim - mAngle + 360) % 360);
    if (turn != 0) {
        const int16_t old = mAngle;
        mAngle = static_cast<int16_t>((mAngle + turn) % 360);
        ApplyAngle(old, mAngle);
    }
    return true;
}

void CircuitRotateablePart::SetImageId(int16_t id)
{
    if (id == mImages.GetImageId())
        return;
    mImages.SetImageId(id);
    SetDescriptor(mImages.DescriptorFor(mAngle), GetRow(), GetColumn(), 0);
}

// Expects mAngle to be set already, hence the old angle as a parameter.
void CircuitRotateablePart::ApplyAngle(int16_t oldAngle, int16_t newAngle)
{
    // The part leaves its holes before it turns, and the circuit is solved without it. TurnOnBoard
    // later takes IsOnBoard as the sign that no turn was applied.
    if (IsOnBoard()) {
        CircuitBoardPort* board = GetBoard();
        SetOnBoard(0);
        board->SolveNow();
    }
    SetDescriptor(mImages.DescriptorFor(newAngle), GetRow(), mImages.ColumnFor(newAngle, IsSchematicShown()), 0);
    // Must come before Rotate, which reads the pivot's offset as already turned.
    for (Connector* connector : ConnectorList())
        connector->SetOffset(
            partrec::TurnPoint(connector->GetOffset(), oldAngle, newAngle, mImages.GetWidth(), mImages.GetHeight()));
    Rotate(oldAngle, newAngle);
}

void CircuitRotateablePart::Rotate(int16_t oldAngle, int16_t newAngle)
{
    // Code that turns a part without choosing a pivot turns it about its
    // first terminal.
    Connector* pivot = mPivot ? mPivot : FirstConnector();
    if (pivot) {
        // Turning the new offset back gives the old one, and the part moves by the difference so
        // the pivot stays put. If the offset went from (10, 40) to (40, 10), the part moves by
        // (-30, 30).
        const CPoint16 before =
            partrec::TurnPoint(pivot->GetOffset(), newAngle, oldAngle, mImages.GetWidth(), mImages.GetHeight());
        MoveBy(before - pivot->GetOffset());
    }
    WaitUntilDone();
    // Refused until proven otherwise, so a missing board or a failed test below leaves it so.
    // TurnOnBoard reads this state after the drag.
    SetDropState(kDropRefused);
    CircuitBoardPort* board = GetCurrentBoard();
    if (!board)
        return;
    board->ClearHoleMarks();
    // PrepareDrop goes first because IsDropSpotFree looks at the pending board.
    if (PrepareDrop(board) && IsDropSpotFree()) {
        SetDropState(kDropAccepted);
        MarkPendingHoles();
    }
}

bool CircuitRotateablePart::IsRotateHover() const
{
    return GetEditMode() == kEditModeRotate && IsOnBoard() && !IsSelected();
}

void CircuitRotateablePart::UpdateCursor(CPoint16 point)
{
    // Unlike IsRotateHover this does not ask for the board, so a part lying off it shows the
    // rotate cursor too.
    if (GetEditMode() == kEditModeRotate && !IsSelected())
        ECursorManager::SetCurrentCursor(kCursorRotate);
    else
        CircuitBoardPart::UpdateCursor(point);
}

void CircuitRotateablePart::HighlightPivot(CPoint16 point)
{
    mPivot = FindPivotConnector(point);
    CircuitBoardPort* board = GetBoard();
    if (!board || !mPivot)
        return;
    const CircuitBoardPosition hole = mPivot->GetHolePosition();
    // Mouse moves over the same pivot leave the highlight as it is.
    if (board->GetHighlightedHole() != hole) {
        board->UnhighlightHole();
        board->HighlightHole(hole);
    }
}

void CircuitRotateablePart::MouseEnter(CPoint16 point)
{
    CircuitBoardPart::MouseEnter(point);
    if (IsRotateHover())
        HighlightPivot(point);
}

void CircuitRotateablePart::MouseWithin(CPoint16 point)
{
    CircuitBoardPart::MouseWithin(point);
    if (IsRotateHover())
        HighlightPivot(point);
}

void CircuitRotateablePart::MouseLeave()
{
    if (mPivot) {
        if (CircuitBoardPort* board = GetBoard())
            board->UnhighlightHole();
        // Without a hover pivot, later turns go about the first connector again.
        mPivot = nullptr;
    }
    CircuitBoardPart::MouseLeave();
}

int16_t CircuitRotateablePart::Click(CPoint16 point, int16_t modifiers)
{
    if (IsSelected() || GetEditMode() != kEditModeRotate)
        return CircuitBoardPart::Click(point, modifiers);
    ECursorManager::SetCurrentCursor(kCursorRotate);
    // Each drag aims from where the part is.
    mAimAhead = 0;
    if (IsOnBoard())
        return TurnOnBoard(point);
    const int16_t before = mAngle;
    // The part may be gone after the drag, so the weak reference is asked before any member is
    // read.
    const EWeakRef<EAnimation> self(this);
    const int16_t turned = RotateByDrag(point, GetCenter());
    return self.Get() && turned && mAngle != before ? 1 : 0;
}

int16_t CircuitRotateablePart::TurnOnBoard(CPoint16 point)
{
    const int16_t before = mAngle;
    CircuitBoardPort* board = GetBoard();
    BringToFront();
    // The pivot chosen while hovering is kept; only without one is it looked up from the click.
    if (!mPivot)
        mPivot = FindPivotConnector(point);
    if (mPivot)
        board->HighlightHole(mPivot->GetHolePosition());
    const CPoint16 centre = mPivot ? mPivot->GetBoardPoint() : GetCenter();
    const EWeakRef<EAnimation> self(this);
    const int16_t turned = RotateByDrag(point, centre);
    // Nothing of the part may be touched once it is gone.
    if (!self.Get())
        return 0;
    board->ClearHoleMarks();
    bool placed = false;
    if (turned && IsOnBoard()) {
        // It only aimed at angles whose picture the files lack: it never
        // left its holes.
        placed = true;
    } else if (turned) {
        if (GetDropState() != kDropAccepted) {
            // Turns back about the same pivot, which also runs the drop test again for the old
            // place.
            SetAngle(before);
            board->ClearHoleMarks();
        }
        // Back on the last accepted holes, or on the old ones; a part that
        // cannot go on either goes back to its bin.
        placed = GetPendingBoard() && SetOnBoard(1);
        if (!placed)
            RemoveFromBoard();
    }
    board->UnhighlightHole();
    mPivot = nullptr;
    // A turn that ends at the starting angle answers 0, even if the part was lifted on the way.
    return turned && placed && mAngle != before ? 1 : 0;
}

bool ReadPartPlacement(DataReader* reader, CircuitBoardPort* board, const partrec::SPartAppearance& appearance,
                       int16_t* angle, int16_t* selection, CPoint16* position, CircuitBoardPosition* hole)
{
    // All four words are read before any check, so even after a refusal the reader stands at the
    // part's own fields, where PlacePartFromRecord and CheckRecord read on.
    const int16_t row = reader->ReadValue<int16_t>();
    const int16_t column = reader->ReadValue<int16_t>();
    *angle = reader->ReadValue<int16_t>();
    *selection = reader->ReadValue<int16_t>();
    if (hole)
        *hole = CircuitBoardPosition(row, column);
    if (reader->Failed() || !partrec::IsQuarterTurn(*angle) || row < 0 || column < 0 ||
        appearance.connectors.empty() || !board)
        return false;
    CPoint16 point;
    if (!BoardHasHole(board, CircuitBoardPosition(row, column), &point))
        return false;
    const partrec::SConnectorEntry& first = appearance.connectors.front();
    // The corner is the hole's point less the first leg's turned offset: a hole at (200, 100) and
    // an offset of (10, 40) give (190, 60).
    const CPoint16 offset =
        partrec::TurnPoint(CPoint16(first.x, first.y), 0, *angle, appearance.width, appearance.height);
    *position = point - offset;
    return true;
}

// Holes come in the appearance's order. On false the list may hold the legs before the failing
// one, so the answer must be checked first; an appearance without connectors gives true and an
// empty list.
bool PlacedLegHoles(CircuitBoardPort* board, const partrec::SPartAppearance& appearance, CPoint16 position,
                    int16_t angle, std::vector<CircuitBoardPosition>* holes)
{
    holes->clear();
    if (!board)
        return false;
    for (const partrec::SConnectorEntry& leg : appearance.connectors) {
        const CPoint16 point =
            position + partrec::TurnPoint(CPoint16(leg.x, leg.y), 0, angle, appearance.width, appearance.height);
        CircuitBoardPosition hole;
        if (!board->SnapToHole(point, &hole))
            return false;
        holes->push_back(hole);
    }
    return true;
}
