#include "Ruvuzivi/Simulator/CurrentSourceModel.h"

#include <cmath>
#include <limits>

#include "Ruvuzivi/Simulator/CircuitAnalyzer.h"
#include "Ruvuzivi/Simulator/ModelTerminals.h"
#include "Ruvuzivi/Simulator/ValueText.h"
#include "Ruvuzivi/Spice/SMPmatrix.h"

namespace {

// True when the terminal sits on a numbered node whose every attached model
// is a current source: nothing stamps a matrix entry there, so the node's
// equation would be empty.
bool OnlyCurrentSourcesOn(const CircuitModelConnector* connector)
{
    CircuitNode* node = connector->GetCircuitNode();
    if (node == nullptr || node->IsGround())
        return false;
    const XList<ENetWorkConnector*>& connectors = node->GetConnectors();
    for (auto position = connectors.GetHeadPosition(); position != nullptr;) {
        ENetWorkConnector* other = connectors.GetNext(position);
        auto* model = static_cast<CircuitModel*>(other->GetRouter());
        if (model == nullptr || !model->IsAttached())
            continue;
        if (dynamic_cast<CurrentSourceModel*>(model) == nullptr)
            return false;
    }
    return true;
}

} // namespace

CurrentSourceModel::CurrentSourceModel(const uint8_t* record)
    : CircuitModel(0), mCurrent(DecodePartValue(record)), mConnector1(new CircuitModelConnector(this)),
      mConnector2(new CircuitModelConnector(this))
{
}

void CurrentSourceModel::ConnectTerminal(CircuitNode* node, int16_t terminal)
{
    if (terminal == 1)
        JoinTerminal(mConnector1, node);
    else if (terminal == 2)
        JoinTerminal(mConnector2, node);
}

void CurrentSourceModel::DisconnectTerminal(CircuitNode* node)
{
    if (!LeaveTerminal(mConnector1, node))
        LeaveTerminal(mConnector2, node);
}

void CurrentSourceModel::Setup(SMPmatrix* matrix, int32_t*)
{
    mTerminal2Equation = TerminalEquation(mConnector2);
    mTerminal1Equation = TerminalEquation(mConnector1);
    bool open1 = OnlyCurrentSourcesOn(mConnector1);
    bool open2 = OnlyCurrentSourcesOn(mConnector2);
    mOpenCircuit = open1 || open2;
    mTerminal1Pin = open1 ? SMPmakeElt(matrix, mTerminal1Equation, mTerminal1Equation) : nullptr;
    mTerminal2Pin = open2 ? SMPmakeElt(matrix, mTerminal2Equation, mTerminal2Equation) : nullptr;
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

void CurrentSourceModel::DescribeCurrent(std::string* text)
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
