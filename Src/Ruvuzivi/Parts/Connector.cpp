// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/Connector.h"

#include "Foundation/ENetWorkNode.h"
#include "Ruvuzivi/Parts/CircuitBoardPort.h"
#include "Ruvuzivi/Parts/CircuitPart.h"
#include "Ruvuzivi/Simulator/CircuitNode.h"

// Ties one terminal of a part to a hole of a board. A drop test leaves a pending hole,
// AttachToHole turns it into the present one, and the board then reports simulator nodes back
// through ConnectTerminal and DisconnectTerminal, which pass them to the owner. The board is
// reached through the owning part, so without an owner or a board these steps do nothing beyond
// clearing the hole.
Connector::Connector(int16_t id, int16_t terminal, CircuitPart* part, CPoint16 offset)
    : ENetWorkConnector(part), mId(id), mTerminal(terminal), mOffset(offset)
{
}

CircuitPart* Connector::GetOwnerPart() const { return dynamic_cast<CircuitPart*>(GetRouter()); }

CPoint16 Connector::GetBoardPoint() const
{
    CircuitPart* part = GetOwnerPart();
    return part ? part->GetPartPosition() + mOffset : mOffset;
}

void Connector::MarkPendingHole()
{
    // A part being dragged onto a board has it pending, not yet its own.
    CircuitPart* part = GetOwnerPart();
    CircuitBoardPort* board = part ? (part->GetPendingBoard() ? part->GetPendingBoard() : part->GetBoard()) : nullptr;
    if (board && HasPendingHole())
        board->MarkHole(mPendingHole);
}

void Connector::AttachToHole()
{
    // The old hole is left before the checks below, so a call with nothing pending amounts to a
    // plain detach.
    DetachFromHole();
    CircuitPart* part = GetOwnerPart();
    if (!part || !part->GetBoard() || !HasPendingHole())
        return;
    // The board is handed only the connector, so the new hole must be in place before
    // AttachConnector runs.
    mHole = mPendingHole;
    mPendingHole = kNoPosition;
    part->GetBoard()->AttachConnector(this);
}

void Connector::DetachFromHole()
{
    if (mHole == kNoPosition)
        return;
    CircuitPart* part = GetOwnerPart();
    if (part && part->GetBoard())
        part->GetBoard()->DetachConnector(this);
    // Cleared last, so the hole can still be read from the connector during DetachConnector.
    mHole = kNoPosition;
}

CPoint16 Connector::GetOffsetToPendingHole() const
{
    CircuitPart* part = GetOwnerPart();
    CircuitBoardPort* board = part ? (part->GetPendingBoard() ? part->GetPendingBoard() : part->GetBoard()) : nullptr;
    if (!HasPendingHole() || !board)
        return CPoint16(0, 0);
    // With the hole at (120, 80), the part at (100, 70) and an offset of (12, 8), the board point
    // is (112, 78) and the result (8, 2).
    return board->HoleToPoint(mPendingHole) - GetBoardPoint();
}

void Connector::ConnectTerminal(CircuitNode* node)
{
    // The flag is tested first because GetOwnerPart would otherwise cast an owner that is being
    // destroyed.
    CircuitPart* part = mOwnerGone ? nullptr : GetOwnerPart();
    if (part)
        part->ConnectTerminal(node, mTerminal);
}

void Connector::DisconnectTerminal(CircuitNode* node)
{
    CircuitPart* part = mOwnerGone ? nullptr : GetOwnerPart();
    if (part)
        part->DisconnectTerminal(node, mTerminal);
}

int16_t Connector::IsConnectedTo(Connector* other, int16_t throughHoles) const
{
    CircuitPart* mine = GetOwnerPart();
    CircuitPart* theirs = other ? other->GetOwnerPart() : nullptr;
    if (!mine || !theirs || !mine->GetBoard() || mine->GetBoard() != theirs->GetBoard())
        return 0;
    if (throughHoles) {
        CircuitBoardPort* board = mine->GetBoard();
        CircuitNode* a = board->GetCircuitNodeAt(mHole);
        CircuitNode* b = board->GetCircuitNodeAt(other->mHole);
        // Testing only a for membership is enough: once the networks are equal, b is in the same
        // one.
        if (!a || !b || !a->IsInNetWork() || a->GetNetWork() != b->GetNetWork())
            return 0;
        return a->IsConnectedTo(b) ? 1 : 0;
    }
    ENetWorkNode* a = GetNode();
    ENetWorkNode* b = other->GetNode();
    if (!a || !b || !a->IsInNetWork() || a->GetNetWork() != b->GetNetWork())
        return 0;
    return a->IsConnectedTo(b) ? 1 : 0;
}
