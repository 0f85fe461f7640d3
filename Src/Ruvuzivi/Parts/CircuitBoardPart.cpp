#include "Ruvuzivi/Parts/CircuitBoardPart.h"

#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "Ruvuzivi/Parts/CircuitBoardPort.h"
#include "Ruvuzivi/Parts/Connector.h"
#include "Ruvuzivi/Parts/PartTypes.h"
#include "Ruvuzivi/Parts/Records/PartRecords.h"
#include "Visual/EDirectorRouting.h"

CircuitBoardPart::CircuitBoardPart(EDirector* owner, const CString2& name, SCircuitPartSignature signature,
                                   CPoint16 position, const SFilmStripDescriptor& descriptor, int16_t layer,
                                   int16_t schematicShown, int16_t row, int16_t column)
    : EFilmStrip(owner, position, descriptor, layer, row, column, 0, 1), mSchematicShown(schematicShown),
      mName(name), mSignature(signature)
{
}

CircuitBoardPart::~CircuitBoardPart() = default;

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
    if (GetRow() != 0)
        SetCell(0, GetColumn());
}

bool CircuitBoardPart::SettleOnBoard()
{
    Connector* first = FirstConnector();
    if (!first || !GetPendingBoard() || !first->HasPendingHole())
        return false;
    MoveBy(first->GetOffsetToPendingHole());
    return SetOnBoard(1);
}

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
    SetPendingBoard(board);
    return true;
}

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
    if (GetOwner())
        ReturnToBin();
    else
        delete this;
}

void CircuitBoardPart::StartBlinking(int32_t startTick) { Blink(10, 20, startTick); }

void CircuitBoardPart::WriteWithSignature(DataWriter* writer)
{
    writer->WriteValue<int16_t>(PartTypeIndexOf(mSignature.mCode));
    writer->WriteValue<int16_t>(mSignature.mVariant);
    Write(writer);
}

Connector* CircuitBoardPart::FindPivotConnector(CPoint16 point) const
{
    Connector* pivot = nullptr;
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
    SetHelpText(mName);
    AppendHelpLiteral(": ");
    AppendHelpText(value);
}

bool ReadBoardPartPlacement(DataReader* reader, CircuitBoardPort* board, const partrec::SPartAppearance& appearance,
                            CPoint16* position, int16_t* selection, CircuitBoardPosition* hole)
{
    const int16_t row = reader->ReadValue<int16_t>();
    const int16_t column = reader->ReadValue<int16_t>();
    *selection = reader->ReadValue<int16_t>();
    if (hole)
        *hole = CircuitBoardPosition(row, column);
    if (reader->Failed() || row < 0 || column < 0 || appearance.connectors.empty() || !board)
        return false;
    const partrec::SConnectorEntry& first = appearance.connectors.front();
    *position = board->HoleToPoint(CircuitBoardPosition(row, column)) - CPoint16(first.x, first.y);
    return true;
}
