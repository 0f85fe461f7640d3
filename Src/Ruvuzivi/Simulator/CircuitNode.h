// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A variable of the circuit equations: a node voltage (an electrical
// junction) or a branch current that a model needs as an extra unknown.
// The node's key is its equation number and id (MakeNodeKey); numbered nodes
// have id 0, ground and unnumbered nodes equation number 0 and a dense id.
#include <cstdint>

#include "Foundation/ENetWorkNode.h"
#include "Foundation/XList.h"

class CircuitAnalyzer;

inline constexpr int32_t kVoltageNode = 3;
inline constexpr int32_t kBranchCurrentNode = 4;

// The key of equation number `equation` and id `id`: ordered by equation
// number first, so every unnumbered node sorts before the numbered ones.
void* MakeNodeKey(int32_t equation, int32_t id);
int32_t NodeKeyEquation(void* key);
int32_t NodeKeyId(void* key);

class CircuitNode : public ENetWorkNode {
public:
    explicit CircuitNode(int32_t nodeType);
    // A node deleted while attached leaves its analyzer first.
    ~CircuitNode() override;

    // Connection changes mark the node for the ground check.
    void ConnectorAdded(ENetWorkConnector* connector) override;
    void ConnectorRemoved(ENetWorkConnector* connector) override;

    void AttachToAnalyzer(CircuitAnalyzer* analyzer);
    void DetachFromAnalyzer();
    bool IsAttached() const { return mAnalyzer != nullptr; }
    CircuitAnalyzer* GetAnalyzer() const { return mAnalyzer; }

    bool HasConnectors() const { return !GetConnectors().IsEmpty(); }
    int32_t GetNodeType() const { return mNodeType; }
    bool IsVoltageNode() const { return mNodeType == kVoltageNode; }
    bool IsGround() const { return GetEquationNumber() == 0; }
    int32_t GetEquationNumber() const { return NodeKeyEquation(GetKey()); }
    int32_t GetId() const { return NodeKeyId(GetKey()); }
    // Re-sorts the node in its network.
    void SetKey(int32_t equation, int32_t id);

    double GetValue() const { return mValue; }
    void CopyValue(const double* vector) { mValue = vector[GetEquationNumber()]; }
    void ClearValue() { mValue = 0; }
    // Meters and tests may also set it directly (the analyzer restores
    // values this way when an analysis fails).
    void SetValue(double value) { mValue = value; }

    bool IsChanged() const { return mChanged != 0; }
    void MarkChanged();
    void ClearChanged();

    // A numbered node gives up its number; a ground gets one.
    void MakeGround();
    void MakeNonGround();

    // Walks the node's connected part; true when it holds a ground node.
    // With removeExcess every ground after the first is numbered and every
    // visited node unmarked (the ground check of a rebuild).
    bool CheckGround(bool removeExcess);

private:
    friend class CircuitAnalyzer;

    int16_t mChanged = 0;
    int32_t mNodeType;
    double mValue = 0;
    CircuitAnalyzer* mAnalyzer = nullptr;
    // Where the analyzer's changed list holds this node, while it does.
    XList<CircuitNode*>::Position mChangedPosition = nullptr;
};
