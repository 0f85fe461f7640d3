#pragma once
// Terminal handling shared by the device models.
#include <cstdint>

#include "Ruvuzivi/Simulator/CircuitModelConnector.h"
#include "Ruvuzivi/Simulator/CircuitNode.h"

// The connector joins the node, unless it is already on a node.
inline void JoinTerminal(CircuitModelConnector* connector, CircuitNode* node)
{
    if (node != nullptr && !connector->IsAttached())
        node->AddConnector(connector);
}

// The connector leaves the node when it is on it; true when it was.
inline bool LeaveTerminal(CircuitModelConnector* connector, CircuitNode* node)
{
    if (node == nullptr || connector->GetNode() != node)
        return false;
    node->RemoveConnector(connector);
    return true;
}

// The branch or internal node of a model joins its analyzer, numbered at once.
inline void AttachInternalNode(CircuitNode* node, CircuitAnalyzer* analyzer)
{
    node->AttachToAnalyzer(analyzer);
    node->MakeNonGround();
}

inline void DetachInternalNode(CircuitNode* node)
{
    node->MakeGround();
    node->DetachFromAnalyzer();
}

// Equation numbers are 16-bit values.
inline int32_t ModelEquation(int32_t equationNumber) { return static_cast<int16_t>(equationNumber & 0xFFFF); }

inline int32_t NodeEquation(const CircuitNode* node) { return ModelEquation(node->GetEquationNumber()); }

inline int32_t TerminalEquation(const CircuitModelConnector* connector)
{
    return ModelEquation(connector->GetEquationNumber());
}

// The equation of a model's optional inner node; without one, the terminal
// equation it would stand behind.
inline int32_t InnerEquation(const CircuitNode* node, int32_t fallback)
{
    return node != nullptr ? NodeEquation(node) : fallback;
}
