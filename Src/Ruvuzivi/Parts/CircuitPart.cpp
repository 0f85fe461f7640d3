// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/CircuitPart.h"

#include "Ruvuzivi/Parts/CircuitBoardPort.h"
#include "Ruvuzivi/Parts/Connector.h"

// Moves a part on and off a board in step with its connectors. A caller sets a pending board and
// pending holes, and SetOnBoard(1) turns them into real attachments or refuses and changes
// nothing. SetOnBoard(0) undoes them in reverse order, and the destructor does a reduced version
// for a part that is still placed.
CircuitPart::CircuitPart() = default;

CircuitPart::~CircuitPart()
{
    if (!mOnBoard || !mBoard)
        return;
    // The derived part is gone already: its terminals cannot be told.
    mBoard->RemovePart(this);
    for (Connector* connector : ConnectorList()) {
        // This must precede DetachFromHole, since DisconnectTerminal is pure virtual here and has
        // no derived body left to run.
        connector->SetOwnerGone();
        connector->DetachFromHole();
    }
    mBoard = nullptr;
    mOnBoard = 0;
}

void CircuitPart::OnRemovedFromBoard() {}

Connector* CircuitPart::CreateConnector(int16_t id, int16_t terminal, CPoint16 offset)
{
    // Registered in the router's list, which deletes it.
    return new Connector(id, terminal, this, offset);
}

void CircuitPart::UpdateAfterSolution(SCircuitState*) {}

void CircuitPart::ResetImage() {}

int16_t CircuitPart::IsBroken() { return 0; }

std::vector<Connector*> CircuitPart::ConnectorList() const
{
    std::vector<Connector*> list;
    auto position = GetConnectors().GetHeadPosition();
    while (position)
        list.push_back(static_cast<Connector*>(GetConnectors().GetNext(position)));
    return list;
}

Connector* CircuitPart::FirstConnector() const
{
    const auto& connectors = GetConnectors();
    return connectors.IsEmpty() ? nullptr : static_cast<Connector*>(connectors.GetHead());
}

void CircuitPart::ClearPending()
{
    mPendingBoard = nullptr;
    for (Connector* connector : ConnectorList())
        connector->SetPendingHole(kNoPosition);
}

bool CircuitPart::SetOnBoard(int16_t flag)
{
    if (flag) {
        if (mOnBoard || !mPendingBoard)
            return false;
        const std::vector<Connector*> connectors = ConnectorList();
        // Every connector is checked before one is attached, so a refusal leaves no part half
        // joined.
        for (Connector* connector : connectors)
            if (!connector->HasPendingHole())
                return false;
        // Code reached while the holes are joined can already use GetBoard, though IsOnBoard still
        // answers 0.
        mBoard = mPendingBoard;
        for (Connector* connector : connectors)
            connector->AttachToHole();
        Attach(mBoard);
        mPendingBoard = nullptr;
        mOnBoard = 1;
        return true;
    }
    if (!mOnBoard)
        return false;
    // Detach runs while the board pointer and the connectors' holes are still in place.
    Detach();
    for (Connector* connector : ConnectorList())
        connector->DetachFromHole();
    mBoard = nullptr;
    mOnBoard = 0;
    // Called last, so the override finds the part fully off the board.
    OnRemovedFromBoard();
    return true;
}
