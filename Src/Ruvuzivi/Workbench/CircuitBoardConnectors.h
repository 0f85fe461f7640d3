// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One occupied hole of the lab board: the network node its connectors
// join, and the simulator node that exists exactly while the hole holds a
// connector.
#include <cstdint>

#include "Foundation/CircuitBoardPosition.h"
#include "Foundation/ENetWorkNode.h"

class CircuitBoard;
class CircuitNode;
class Connector;

class CircuitBoardConnectors : public ENetWorkNode {
public:
    CircuitBoardConnectors(CircuitBoard* board, CircuitBoardPosition hole);
    // A node still holding its simulator node lets it go.
    ~CircuitBoardConnectors() override;

    // The first connector brings the simulator node into being; every
    // connector's terminal is then connected to it.
    void AttachConnector(Connector* connector);
    // The terminal lets go; the last connector takes the node with it.
    void DetachConnector(Connector* connector);

    CircuitNode* GetCircuitNode() const { return mCircuitNode; }
    CircuitBoardPosition GetHole() const { return mHole; }

    // Row in the high 16 bits, column in the low 16.
    static void* KeyOf(CircuitBoardPosition hole);

private:
    void ReleaseCircuitNode();

    CircuitBoard* mBoard;
    CircuitBoardPosition mHole;
    CircuitNode* mCircuitNode = nullptr;
};
