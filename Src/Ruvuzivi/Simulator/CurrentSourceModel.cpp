// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Simulator/CurrentSourceModel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <vector>

#include "Ruvuzivi/Simulator/CircuitAnalyzer.h"
#include "Ruvuzivi/Simulator/ModelTerminals.h"
#include "Ruvuzivi/Simulator/ValueText.h"
#include "Ruvuzivi/Spice/SMPmatrix.h"

namespace {

// What a terminal is conductively part of: the nodes joined to its node
// through attached models other than current sources (a current source
// conducts nothing but its own current). Whether one of them is a ground,
// and the lowest-numbered of them, where a floating island is pinned.
struct ConductiveIsland {
    std::vector<CircuitNode*> nodes;
    bool grounded = false;
    CircuitNode* anchor = nullptr;

    bool Contains(const CircuitNode* node) const
    {
        return std::find(nodes.begin(), nodes.end(), node) != nodes.end();
    }
};

ConductiveIsland IslandOf(CircuitNode* start)
{
    ConductiveIsland island;
    if (start == nullptr)
        return island;
    std::unordered_set<const ENetWorkNode*> seen{start};
    island.nodes.push_back(start);
    for (size_t i = 0; i < island.nodes.size(); ++i) {
        CircuitNode* node = island.nodes[i];
        if (node->IsGround())
            island.grounded = true;
        else if (island.anchor == nullptr || node->GetEquationNumber() < island.anchor->GetEquationNumber())
            island.anchor = node;
        const XList<ENetWorkConnector*>& connectors = node->GetConnectors();
        for (auto position = connectors.GetHeadPosition(); position != nullptr;) {
            auto* model = static_cast<CircuitModel*>(connectors.GetNext(position)->GetRouter());
            if (model == nullptr || !model->IsAttached() || dynamic_cast<CurrentSourceModel*>(model) != nullptr)
                continue;
            const XList<ENetWorkConnector*>& terminals = model->GetConnectors();
            for (auto at = terminals.GetHeadPosition(); at != nullptr;) {
                ENetWorkNode* next = terminals.GetNext(at)->GetNode();
                if (next != nullptr && seen.insert(next).second)
                    island.nodes.push_back(static_cast<CircuitNode*>(next));
            }
        }
    }
    return island;
}

} // namespace

CurrentSourceModel::CurrentSourceModel(const uint8_t* record)
    : CircuitModel(0), mCurrent(DecodePartValue(record)), mConnector1(new CircuitModelConnector(this)),
      mConnector2(new CircuitModelConnector(this))
{
}

void CurrentSourceModel::ConnectTerminal(CircuitNode* node, int16_t terminal)
{
    JoinNumberedTerminal({mConnector1, mConnector2}, node, terminal);
}

void CurrentSourceModel::DisconnectTerminal(CircuitNode* node) { LeaveFirstTerminal({mConnector1, mConnector2}, node); }

void CurrentSourceModel::Setup(SMPmatrix* matrix, int32_t*)
{
    mTerminal2Equation = TerminalEquation(mConnector2);
    mTerminal1Equation = TerminalEquation(mConnector1);
    // Unless something other than current sources joins the two terminals,
    // the source sees an open circuit. Such a terminal's side may then hold
    // no ground at all (an empty hole, or a circuit whose part took its
    // ground on the other side): nothing there is referred to a ground and
    // the equations would be singular. That side is pinned to 0 V at one
    // node, which carries no current since none flows into it.
    CircuitNode* node1 = mConnector1->GetCircuitNode();
    CircuitNode* node2 = mConnector2->GetCircuitNode();
    ConductiveIsland island1 = IslandOf(node1);
    bool joined = node1 != nullptr && node2 != nullptr && island1.Contains(node2);
    mOpenCircuit = !joined;
    CircuitNode* pin1 = node1 != nullptr && !island1.grounded ? island1.anchor : nullptr;
    CircuitNode* pin2 = nullptr;
    if (!joined) {
        ConductiveIsland island2 = IslandOf(node2);
        pin2 = node2 != nullptr && !island2.grounded ? island2.anchor : nullptr;
    }
    auto pinElement = [matrix](CircuitNode* node) {
        if (node == nullptr)
            return static_cast<double*>(nullptr);
        int32_t equation = NodeEquation(node);
        return SMPmakeElt(matrix, equation, equation);
    };
    mTerminal1Pin = pinElement(pin1);
    mTerminal2Pin = pinElement(pin2);
}

void CurrentSourceModel::Load(SCircuitState* state)
{
    if (mTerminal1Pin != nullptr)
        *mTerminal1Pin += 1;
    if (mTerminal2Pin != nullptr)
        *mTerminal2Pin += 1;
    // No current flows into an open circuit.
    if (mOpenCircuit)
        return;
    double current = mCurrent * state->sourceFactor;
    state->solution[mTerminal1Equation] += current;
    state->solution[mTerminal2Equation] -= current;
}

void CurrentSourceModel::DescribeCurrent(CString2* text)
{
    DescribeQuantity(mCurrent, kUnitCurrent, text);
}

double CurrentSourceModel::GetVoltage() const
{
    return mConnector1->GetVoltage() - mConnector2->GetVoltage();
}

double CurrentSourceModel::GetResistance() const
{
    if (mOpenCircuit || mCurrent == 0)
        return std::numeric_limits<double>::infinity();
    return std::fabs(GetVoltage()) / mCurrent;
}
