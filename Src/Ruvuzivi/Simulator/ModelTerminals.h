// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Terminal handling shared by the device models.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "Ruvuzivi/Simulator/CircuitModelConnector.h"
#include "Ruvuzivi/Simulator/CircuitNode.h"

// The connector joins the node. A terminal sits on one node at a time, so a
// connector already on another node moves: it leaves that node first, which
// marks it changed (or frees its number when nothing else is on it).
inline void JoinTerminal(CircuitModelConnector* connector, CircuitNode* node)
{
    if (node == nullptr)
        return;
    if (ENetWorkNode* old = connector->GetNode()) {
        if (old == node)
            return;
        old->RemoveConnector(connector);
    }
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

// Terminal number `terminal` (counted from 1) of the model's terminals joins
// the node; other numbers are ignored.
inline void JoinNumberedTerminal(std::initializer_list<CircuitModelConnector*> terminals, CircuitNode* node,
                                 int16_t terminal)
{
    if (terminal >= 1 && static_cast<size_t>(terminal) <= terminals.size())
        JoinTerminal(terminals.begin()[terminal - 1], node);
}

// The first of the terminals that is on the node leaves it.
inline void LeaveFirstTerminal(std::initializer_list<CircuitModelConnector*> terminals, CircuitNode* node)
{
    for (CircuitModelConnector* connector : terminals) {
        if (LeaveTerminal(connector, node))
            return;
    }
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

// Equation numbers keep their full width: a large circuit has more than
// 32767 of them, and a number cut to 16 bits would name another row.
inline int32_t NodeEquation(const CircuitNode* node) { return node->GetEquationNumber(); }

inline int32_t TerminalEquation(const CircuitModelConnector* connector) { return connector->GetEquationNumber(); }

// The equation of a model's optional inner node; without one, the terminal
// equation it would stand behind.
inline int32_t InnerEquation(const CircuitNode* node, int32_t fallback)
{
    return node != nullptr ? NodeEquation(node) : fallback;
}
