// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Simulator/CircuitNode.h"

#include "Ruvuzivi/Simulator/CircuitAnalyzer.h"
#include "Ruvuzivi/Simulator/CircuitNodeVisitors.h"

namespace {
// Equation number in the high half of the key, id in the low half. On a
// 64-bit key each half has 32 bits, so large circuits cannot run out of
// numbers; the order (by equation number, then id) is the same either way.
constexpr unsigned kKeyShift = sizeof(uintptr_t) >= 8 ? 32 : 16;
constexpr uintptr_t kIdMask = (uintptr_t(1) << kKeyShift) - 1;
} // namespace

void* MakeNodeKey(int32_t equation, int32_t id)
{
    uintptr_t key = (uintptr_t(uint32_t(equation)) << kKeyShift) | (uintptr_t(uint32_t(id)) & kIdMask);
    return reinterpret_cast<void*>(key);
}

int32_t NodeKeyEquation(void* key) { return static_cast<int32_t>(reinterpret_cast<uintptr_t>(key) >> kKeyShift); }

int32_t NodeKeyId(void* key) { return static_cast<int32_t>(reinterpret_cast<uintptr_t>(key) & kIdMask); }

CircuitNode::CircuitNode(int32_t nodeType) : ENetWorkNode(nullptr), mNodeType(nodeType) {}

CircuitNode::~CircuitNode()
{
    // Otherwise the analyzer would keep a deleted node in its network.
    DetachFromAnalyzer();
}

void CircuitNode::ConnectorAdded(ENetWorkConnector*) { MarkChanged(); }

void CircuitNode::ConnectorRemoved(ENetWorkConnector*)
{
    if (HasConnectors()) {
        MarkChanged();
        return;
    }
    // An isolated node takes no equation.
    MakeGround();
    if (mAnalyzer)
        mAnalyzer->SetRebuildNeeded();
    ClearChanged();
}

void CircuitNode::AttachToAnalyzer(CircuitAnalyzer* analyzer)
{
    if (mAnalyzer || !analyzer)
        return;
    mAnalyzer = analyzer;
    analyzer->AddNode(this);
}

void CircuitNode::DetachFromAnalyzer()
{
    if (!mAnalyzer)
        return;
    mAnalyzer->RemoveNode(this);
    mAnalyzer = nullptr;
    if (HasConnectors())
        MarkChanged();
    else
        ClearChanged();
}

void CircuitNode::SetKey(int32_t equation, int32_t id) { ENetWorkNode::SetKey(MakeNodeKey(equation, id)); }

void CircuitNode::MarkChanged()
{
    if (mChanged)
        return;
    mChanged = 1;
    if (mAnalyzer)
        mAnalyzer->AddChangedNode(this);
}

void CircuitNode::ClearChanged()
{
    if (!mChanged)
        return;
    if (mAnalyzer)
        mAnalyzer->RemoveChangedNode(this);
    mChanged = 0;
}

void CircuitNode::MakeGround()
{
    if (!IsGround() && mAnalyzer)
        mAnalyzer->ReleaseEquationNumber(this);
}

void CircuitNode::MakeNonGround()
{
    if (IsGround() && mAnalyzer)
        mAnalyzer->AssignEquationNumber(this);
}

bool CircuitNode::CheckGround(bool removeExcess)
{
    if (!IsInNetWork())
        return false;
    if (removeExcess) {
        ExcessGroundNodeRemover remover;
        Walk(remover);
        return remover.GetKeptGround() != nullptr;
    }
    GroundNodeLocater locater;
    Walk(locater);
    return locater.GetFound() != nullptr;
}
