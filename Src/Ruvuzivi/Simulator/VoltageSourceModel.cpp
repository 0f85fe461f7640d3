// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Simulator/VoltageSourceModel.h"

#include "Ruvuzivi/Simulator/CircuitAnalyzer.h"
#include "Ruvuzivi/Simulator/ModelTerminals.h"
#include "Ruvuzivi/Simulator/ValueText.h"
#include "Ruvuzivi/Spice/SMPmatrix.h"

VoltageSourceModel::VoltageSourceModel(const uint8_t* record)
    : CircuitModel(0), mVoltage(DecodePartValue(record)), mBranchNode(kBranchCurrentNode),
      mConnector1(new CircuitModelConnector(this)), mConnector2(new CircuitModelConnector(this))
{
}

VoltageSourceModel::~VoltageSourceModel()
{
    // The branch node must leave the analyzer before it is destroyed.
    DetachFromAnalyzer();
}

void VoltageSourceModel::Attached(CircuitAnalyzer* analyzer)
{
    AttachInternalNode(&mBranchNode, analyzer);
}

void VoltageSourceModel::Detached()
{
    DetachInternalNode(&mBranchNode);
}

void VoltageSourceModel::ConnectTerminal(CircuitNode* node, int16_t terminal)
{
    JoinNumberedTerminal({mConnector1, mConnector2}, node, terminal);
}

void VoltageSourceModel::DisconnectTerminal(CircuitNode* node) { LeaveFirstTerminal({mConnector1, mConnector2}, node); }

void VoltageSourceModel::Setup(SMPmatrix* matrix, int32_t*)
{
    // Equation numbers come first, as they are the rows and columns of the elements below.
    mTerminal1Equation = TerminalEquation(mConnector1);
    mTerminal2Equation = TerminalEquation(mConnector2);
    mBranchEquation = NodeEquation(&mBranchNode);
    mTerminal1Branch = SMPmakeElt(matrix, mTerminal1Equation, mBranchEquation);
    mTerminal2Branch = SMPmakeElt(matrix, mTerminal2Equation, mBranchEquation);
    mBranchTerminal2 = SMPmakeElt(matrix, mBranchEquation, mTerminal2Equation);
    mBranchTerminal1 = SMPmakeElt(matrix, mBranchEquation, mTerminal1Equation);
}

// The branch row states V1 - V2 = voltage; the branch column adds the current to terminal 1's
// equation and subtracts it from terminal 2's.
void VoltageSourceModel::Load(SCircuitState* state)
{
    *mTerminal1Branch += 1;
    *mBranchTerminal1 += 1;
    *mTerminal2Branch -= 1;
    *mBranchTerminal2 -= 1;
    // Scaling a local copy keeps mVoltage whole: a sourceFactor of 0.5 loads 1.5 as 0.75.
    double voltage = mVoltage;
    if (state->mode & kModeDcOp)
        voltage *= state->sourceFactor;
    // At this stage solution holds the right-hand side.
    state->solution[mBranchEquation] += voltage;
}

void VoltageSourceModel::DescribeValue(CString2* text)
{
    // Shows the full voltage, whatever sourceFactor Load applied.
    DescribeQuantity(mVoltage, kUnitVoltage, text);
}
