// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/CircuitBoardPart.h"

#include "Engine/Core/ResourceCalls.h"
#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "Ruvuzivi/Parts/CircuitBoardPort.h"
#include "Ruvuzivi/Parts/Connector.h"
#include "Ruvuzivi/Parts/PartTypes.h"
#include "Ruvuzivi/Parts/Records/PartRecords.h"
#include "Ruvuzivi/Parts/CircuitLabPort.h"
#include "Visual/Base/EDirector.h"
#include "Visual/ECursorManager.h"
#include "Visual/EDirectorRouting.h"
#include "Visual/EDragIdler.h"
#include "Visual/EObjectCORE.h"
#include "Visual/ESoundPlayer.h"

namespace {

// The recorder is built on first use, so it is ready however early it is set; an empty one is
// skipped by PlayPartSound.
std::function<void(int16_t)>& SoundRecorder()
{
    static std::function<void(int16_t)> recorder;
    return recorder;
}

// Half the side of the square around a terminal whose clicks reach the
// hole under it.
constexpr int16_t kTerminalReach = 4;

} // namespace

void PlayPartSound(int16_t soundId)
{
    if (SoundRecorder())
        SoundRecorder()(soundId);
    PlaySoundOnce(soundId, 1);
}

void SetPartSoundRecorder(std::function<void(int16_t soundId)> recorder) { SoundRecorder() = std::move(recorder); }

CircuitBoardPart::CircuitBoardPart(EDirector* owner, const CString2& name, SCircuitPartSignature signature,
                                   CPoint16 position, const SFilmStripDescriptor& descriptor, int16_t layer,
                                   int16_t schematicShown, int16_t row, int16_t column)
    : EFilmStrip(owner, position, descriptor, layer, row, column, 0, 1), mSchematicShown(schematicShown),
      mName(name), mSignature(signature)
{
}

CircuitBoardPart::~CircuitBoardPart() = default;

// Of the wires joined to the part, only those running between two of its own holes are removed;
// other wires stay for the board to handle.
void CircuitBoardPart::Attach(CircuitBoardPort* board)
{
    board->AddPart(this);
    board->RemoveWiresBetweenPartHoles(this);
}

void CircuitBoardPart::Detach()
{
    if (CircuitBoardPort* board = GetBoard())
        board->RemovePart(this);
}

void CircuitBoardPart::ResetImage()
{
    // The column is left alone, so only the row changes, and a part already on row 0 is not set
    // again.
    if (GetRow() != 0)
        SetCell(0, GetColumn());
}

bool CircuitBoardPart::SettleOnBoard()
{
    // Relies on an earlier PrepareDrop having left a pending board and holes. The first connector
    // stands for all of them: the whole picture moves by its offset.
    Connector* first = FirstConnector();
    if (!first || !GetPendingBoard() || !first->HasPendingHole())
        return false;
    MoveBy(first->GetOffsetToPendingHole());
    return SetOnBoard(1);
}

// Three 16-bit words, 6 bytes: row, column, selection. ReadBoardPartPlacement reads them in this
// order, so both must change together.
void CircuitBoardPart::Write(DataWriter* writer)
{
    const Connector* first = FirstConnector();
    const CircuitBoardPosition hole = first ? first->GetHolePosition() : kNoPosition;
    writer->WriteValue<int16_t>(hole.mRow);
    writer->WriteValue<int16_t>(hole.mColumn);
    writer->WriteValue<int16_t>(static_cast<int16_t>(GetSelectState()));
}

void CircuitBoardPart::UpdateBinItem() {}

void CircuitBoardPart::SetLayerOnBoard(CircuitBoardPort* board)
{
    if (board)
        SetLayer(board->GetLayer(kBoardLayerParts));
}

int16_t CircuitBoardPart::CanDuplicate() { return 0; }

CircuitBoardPart* CircuitBoardPart::Duplicate() { return nullptr; }

void CircuitBoardPart::ShowSchematic()
{
    // The flag guards the frame change, so repeated calls do nothing.
    if (mSchematicShown == 0) {
        ShowSchematicFrame();
        mSchematicShown = 1;
    }
}

void CircuitBoardPart::ShowReal()
{
    if (mSchematicShown == 1) {
        ShowRealFrame();
        mSchematicShown = 0;
    }
}

void CircuitBoardPart::AlignToHoles()
{
    Connector* first = FirstConnector();
    if (!first || !GetBoard() || first->GetHolePosition() == kNoPosition)
        return;
    // With the hole at (100, 60) and the connector's offset (8, 4), the picture goes to (92, 56).
    SetPosition(GetBoard()->HoleToPoint(first->GetHolePosition()) - first->GetOffset());
}

bool CircuitBoardPart::PrepareDrop(CircuitBoardPort* board)
{
    // Whatever an earlier test left pending goes first, so a refusal leaves
    // nothing that SetOnBoard could take.
    ClearPending();
    if (!board)
        return false;
    for (Connector* connector : ConnectorList()) {
        CircuitBoardPosition hole;
        // One connector without a hole refuses the whole part. For a part still on the board, one
        // connector keeping its present hole is enough to refuse; once lifted off, it may return
        // to the same holes.
        if (!board->SnapToHole(connector->GetBoardPoint(), &hole) ||
            (IsOnBoard() && hole == connector->GetHolePosition())) {
            ClearPending();
            return false;
        }
        connector->SetPendingHole(hole);
    }
    if (board->HasSelectedWireBetweenPartHoles(this)) {
        ClearPending();
        return false;
    }
    // The board becomes pending last, once all connectors and wires have passed, since
    // SettleOnBoard takes it as a sign that the drop may go on.
    SetPendingBoard(board);
    return true;
}

// Leaves its answer in mDropState for DragStepQuick and AcceptDrop. The accepted state is 0, so
// compare it by name and not as a truth value. When only the spot is taken, the state is refused
// although the holes stay pending until the next PrepareDrop clears them.
bool CircuitBoardPart::TryDrop(CircuitBoardPort* board)
{
    if (board && board->ContainsItem(this)) {
        mDropState = kDropRefused;
        if (PrepareDrop(board) && IsDropSpotFree())
            mDropState = kDropAccepted;
    } else {
        mDropState = kDropOutside;
    }
    return mDropState == kDropAccepted;
}

void CircuitBoardPart::MarkPendingHoles()
{
    for (Connector* connector : ConnectorList())
        connector->MarkPendingHole();
}

void CircuitBoardPart::RemoveFromBoard()
{
    if (IsHovered())
        EndHover();
    StopBlinking();
    SetSelected(kNotSelected);
    SetOnBoard(0);
    Hide(kShowPlain);
    // Giving back deletes the part (its bin makes a new one), and so does
    // the deletion of an ownerless one: both wait until the handlers that
    // called this have returned.
    DeferDisposal(this, [this] {
        // The owner is looked up when the deferred step runs, not when it is queued.
        if (GetOwner())
            ReturnToBin();
        else
            delete this;
    });
}

void CircuitBoardPart::UpdateCursor(CPoint16)
{
    int16_t cursor = kCursorDefault;
    // Being off the board outranks selection and edit mode, because Click takes such a part out in
    // whatever mode.
    if (!IsOnBoard()) {
        cursor = kCursorMove;
    } else if (IsSelected()) {
        cursor = kCursorLocked;
    } else {
        switch (GetEditMode()) {
        case kEditModeMove:
        // Operate mode shows the move cursors because Click switches it to move mode.
        case kEditModeOperate:
            cursor = (GetModifierState() & kModifierControl) && CanDuplicate() ? kCursorCopy : kCursorMove;
            break;
        case kEditModeDelete:
            cursor = kCursorDelete;
            break;
        default:
            break;
        }
    }
    ECursorManager::SetCurrentCursor(cursor);
}

void CircuitBoardPart::MouseEnter(CPoint16 point)
{
    UpdateCursor(point);
    DescribeHelp();
    RefreshHelpMessage();
}

void CircuitBoardPart::MouseWithin(CPoint16 point) { UpdateCursor(point); }

void CircuitBoardPart::MouseLeave()
{
    ClearHelpMessage();
    ECursorManager::SetCurrentCursor(kCursorDefault);
}

int16_t CircuitBoardPart::IsClickableAt(CPoint16 point, int16_t loose)
{
    if (!EFilmStrip::IsClickableAt(point, loose))
        return 0;
    if (!IsOnBoard())
        return 1;
    // The square is half open: for a terminal at (50, 50) it covers 46 to 53 on both axes. Off the
    // board no hole lies beneath, so the whole picture takes the click.
    for (Connector* connector : ConnectorList()) {
        const CPoint16 at = connector->GetBoardPoint();
        if (point.x >= at.x - kTerminalReach && point.x < at.x + kTerminalReach && point.y >= at.y - kTerminalReach &&
            point.y < at.y + kTerminalReach)
            return 0;
    }
    return 1;
}

// The order of the tests matters: a group drag comes before clearing the selection, and a bin part
// is carried off before Alt or the edit mode is looked at.
int16_t CircuitBoardPart::Click(CPoint16 point, int16_t modifiers)
{
    CircuitBoardPort* board = GetCurrentBoard();
    if (IsOnBoard() && board && board->IsInSelection(this)) {
        board->DragSelection(point);
        return 1;
    }
    if (board)
        board->ClearSelection();
    if (!IsOnBoard()) {
        // A part in the bin is always taken out, whatever the mode.
        SetEditMode(kEditModeMove);
        return Drag();
    }
    if (modifiers & kModifierAlt) {
        EndHover();
        ToggleSelected();
        return 1;
    }
    // A part still selected at this point is locked: it can be neither moved nor deleted by a
    // click.
    if (IsSelected()) {
        PlayPartSound(kSoundRefused);
        return 1;
    }
    int16_t mode = GetEditMode();
    if (mode == kEditModeOperate) {
        SetEditMode(kEditModeMove);
        mode = kEditModeMove;
    }
    switch (mode) {
    case kEditModeMove:
        if ((modifiers & kModifierControl) && CanDuplicate()) {
            // The copy is the one carried away, at once.
            CircuitBoardPart* copy = Duplicate();
            // The modifiers are passed as 0, so that Control does not make the copy duplicate
            // itself again.
            return copy ? copy->Click(point, 0) : 0;
        }
        return Drag();
    case kEditModeDelete:
        // The sound is chosen by the picture shown, before the part is hidden and queued for
        // disposal.
        PlayPartSound(IsSchematicShown() ? kSoundDeleteSchematic : kSoundDeleteReal);
        RemoveFromBoard();
        return 1;
    default:
        return 0;
    }
}

// Runs the whole drag before returning; CanDrag, DragStepQuick and AcceptDrop do their work inside
// it, and what follows sorts out the result.
int16_t CircuitBoardPart::Drag()
{
    const bool wasOnBoard = IsOnBoard();
    SetBounds(kScreenRect);
    SetLayerOnBoard(GetCurrentBoard());
    // The weak reference is the only thing to consult after the drag, since the part may be gone
    // by then; members may be used only once it still answers.
    const EWeakRef<EAnimation> self(this);
    int16_t accepted = 0;
    {
        EDragIdler drag(this, 1);
        accepted = drag.Drag(kNullPoint, kScreenRect);
    }
    if (!self.Get())
        return 0;
    if (accepted) {
        // A drop outside the board is accepted too but leaves the part off it, so the owner hears
        // only of a bin part that really landed.
        if (IsOnBoard() && !wasOnBoard)
            EFilmStrip::Command(kCmdPartPlacedFromBin, reinterpret_cast<intptr_t>(this));
        return 1;
    }
    // Still on the board means that DragStepQuick never lifted it, so it simply stays on its
    // holes.
    if (IsOnBoard()) {
        PlayPartSound(kSoundPlace);
        return 0;
    }
    PlayPartSound(kSoundRefused);
    // Back on its old holes when it came from the board; when those cannot
    // take it again, or it came from the bin, back to its bin.
    CircuitBoardPort* board = GetCurrentBoard();
    // PrepareDrop must come first, because SetOnBoard takes the pending holes it sets. A part from
    // the bin skips both and goes straight to removal.
    if (!(wasOnBoard && PrepareDrop(board) && SetOnBoard(1)))
        RemoveFromBoard();
    return 0;
}

int16_t CircuitBoardPart::CanDrag()
{
    if (IsSelected())
        return 0;
    ECursorManager::SetCurrentCursor(kCursorCarry);
    PlayPartSound(kSoundPickUp);
    // This is the result if the button comes up before any step: a board part stays where it is, a
    // bin part goes back to its bin.
    mDropState = IsOnBoard() ? kDropRefused : kDropOutside;
    BringToFront();
    return 1;
}

int16_t CircuitBoardPart::DragStepQuick()
{
    CircuitBoardPort* board = GetCurrentBoard();
    if (board)
        board->ClearHoleMarks();
    if (TryDrop(board))
        MarkPendingHoles();
    // The part leaves the circuit at the first step that is not refused, so a small nudge that
    // keeps a connector on its hole does not disturb the simulation.
    if (IsOnBoard() && mDropState != kDropRefused) {
        // The board is fetched before the part is taken off, as it is still needed to solve the
        // circuit without the part.
        CircuitBoardPort* old = GetBoard();
        SetOnBoard(0);
        old->SolveNow();
    }
    return 1;
}

int16_t CircuitBoardPart::AcceptDrop()
{
    ECursorManager::SetCurrentCursor(kCursorMove);
    if (CircuitBoardPort* board = GetCurrentBoard())
        board->ClearHoleMarks();
    // A drop outside returns 1 because it is fully dealt with here; returning 0 would make Drag
    // try to put the part back.
    switch (mDropState) {
    case kDropAccepted:
        PlayPartSound(kSoundPlace);
        // A settle that cannot go on is a refused drop: the part jumps back
        // and the drag's end puts it where it came from.
        return SettleOnBoard() ? 1 : 0;
    case kDropOutside:
        PlayPartSound(kSoundToBin);
        RemoveFromBoard();
        return 1;
    default:
        return 0;
    }
}

void CircuitBoardPart::StartBlinking(int32_t startTick) { Blink(10, 20, startTick); }

// Two 16-bit words come ahead of the record, so a part with no extra state takes 4 + 6 = 10 bytes.
void CircuitBoardPart::WriteWithSignature(DataWriter* writer)
{
    writer->WriteValue<int16_t>(PartTypeIndexOf(mSignature.mCode));
    writer->WriteValue<int16_t>(mSignature.mVariant);
    Write(writer);
}

Connector* CircuitBoardPart::FindPivotConnector(CPoint16 point) const
{
    Connector* pivot = nullptr;
    // Starting at -1 lets a connector lying exactly on the point count, so any part with
    // connectors gets a pivot. Squared distances are enough to compare: from (10, 10), connectors
    // at (10, 10) and (40, 50) give 0 and 2500, and the second wins.
    int32_t farthest = -1;
    for (Connector* connector : ConnectorList()) {
        const CPoint16 at = connector->GetBoardPoint();
        const int32_t dx = at.x - point.x;
        const int32_t dy = at.y - point.y;
        const int32_t distance = dx * dx + dy * dy;
        if (distance > farthest) {
            farthest = distance;
            pivot = connector;
        }
    }
    return pivot;
}

void CircuitBoardPart::WriteHelpLine(const CString2& value)
{
    // Setting the name replaces the old text, so it has to come before the two appends.
    SetHelpText(mName);
    AppendHelpLiteral(": ");
    AppendHelpText(value);
}

void CircuitBoardPart::WriteHelpWords(int16_t entry)
{
    constexpr int16_t kPartWordsId = 924;
    // The buffer starts zeroed, so an entry that fills in nothing reads as empty and the name
    // stands alone.
    char words[kIndStringBufferSize] = {};
    GetIndString(words, kPartWordsId, entry, sizeof words);
    if (words[0] == '\0') {
        SetHelpText(mName);
        return;
    }
    WriteHelpLine(CString2(words));
}

bool BoardHasHole(CircuitBoardPort* board, CircuitBoardPosition hole, CPoint16* point)
{
    // A hole the board does not have (a damaged record) would give a point
    // that wraps round to some other hole.
    *point = board->HoleToPoint(hole);
    // Compared only after the snap has succeeded, so its starting value does not matter. The point
    // is written for the caller even when the answer is false.
    CircuitBoardPosition found;
    return board->SnapToHole(*point, &found) && found == hole;
}

bool ReadBoardPartPlacement(DataReader* reader, CircuitBoardPort* board, const partrec::SPartAppearance& appearance,
                            CPoint16* position, int16_t* selection, CircuitBoardPosition* hole)
{
    // All three words are read before the failure test. The selection and the hole are therefore
    // set even when the result is false, while the position is set only on success.
    const int16_t row = reader->ReadValue<int16_t>();
    const int16_t column = reader->ReadValue<int16_t>();
    *selection = reader->ReadValue<int16_t>();
    if (hole)
        *hole = CircuitBoardPosition(row, column);
    if (reader->Failed() || row < 0 || column < 0 || appearance.connectors.empty() || !board)
        return false;
    CPoint16 point;
    if (!BoardHasHole(board, CircuitBoardPosition(row, column), &point))
        return false;
    // With the hole at (120, 80) and the first connector at (6, 10), the picture goes to (114,
    // 70).
    const partrec::SConnectorEntry& first = appearance.connectors.front();
    *position = point - CPoint16(first.x, first.y);
    return true;
}
