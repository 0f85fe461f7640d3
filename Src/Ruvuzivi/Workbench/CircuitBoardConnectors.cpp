// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/CircuitBoardConnectors.h"

#include "Ruvuzivi/Parts/Connector.h"
#include "Ruvuzivi/Simulator/CircuitAnalyzer.h"
#include "Ruvuzivi/Simulator/CircuitNode.h"
#include "Ruvuzivi/Workbench/CircuitBoard.h"

// Keeps one simulator node in step with the connectors in a board hole. The first connector
// attached creates the node and adds it to the board's analyzer, and later ones share it.
// Detaching disconnects the terminal first, then frees the node if that connector was the last.
CircuitBoardConnectors::CircuitBoardConnectors(CircuitBoard* board, CircuitBoardPosition hole)
    : ENetWorkNode(KeyOf(hole)), mBoard(board), mHole(hole)
{
}

CircuitBoardConnectors::~CircuitBoardConnectors() { ReleaseCircuitNode(); }

void* CircuitBoardConnectors::KeyOf(CircuitBoardPosition hole)
{
    // The 16-bit casts stop a negative column from spilling into the row's bits. Row 2, column 3
    // gives 2 * 65536 + 3 = 131075.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint16_t>(hole.mRow)) * 65536u +
                                   static_cast<uint16_t>(hole.mColumn));
}

void CircuitBoardConnectors::AttachConnector(Connector* connector)
{
    AddConnector(connector);
    if (GetConnectors().GetCount() == 1 && !mCircuitNode) {
        mCircuitNode = new CircuitNode(kVoltageNode);
        mCircuitNode->AttachToAnalyzer(mBoard->GetAnalyzer());
    }
    connector->ConnectTerminal(mCircuitNode);
}

void CircuitBoardConnectors::DetachConnector(Connector* connector)
{
    connector->DisconnectTerminal(mCircuitNode);
    // The connector is still in the list here, so a count of 1 means it is the last.
    if (GetConnectors().GetCount() == 1)
        ReleaseCircuitNode();
    RemoveConnector(connector);
}

void CircuitBoardConnectors::ReleaseCircuitNode()
{
    if (!mCircuitNode)
        return;
    mCircuitNode->DetachFromAnalyzer();
    delete mCircuitNode;
    mCircuitNode = nullptr;
}
