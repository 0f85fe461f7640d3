// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Simulator/CircuitModelConnector.h"

#include "Ruvuzivi/Simulator/CircuitModel.h"
#include "Ruvuzivi/Simulator/CircuitNode.h"

// Gives a model's terminal typed access to the node it sits on, reading 0 for both number and
// voltage while unconnected.
CircuitModelConnector::CircuitModelConnector(CircuitModel* model) : ENetWorkConnector(model) {}

// The cast is unchecked, so these connectors must join CircuitNode objects only.
CircuitNode* CircuitModelConnector::GetCircuitNode() const { return static_cast<CircuitNode*>(GetNode()); }

int32_t CircuitModelConnector::GetEquationNumber() const
{
    CircuitNode* node = GetCircuitNode();
    return node ? node->GetEquationNumber() : 0;
}

double CircuitModelConnector::GetVoltage() const
{
    CircuitNode* node = GetCircuitNode();
    return node ? node->GetValue() : 0;
}
