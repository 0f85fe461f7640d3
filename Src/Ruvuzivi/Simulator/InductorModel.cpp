// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Simulator/InductorModel.h"

#include <cmath>

#include "Ruvuzivi/Simulator/CircuitAnalyzer.h"
#include "Ruvuzivi/Simulator/ModelTerminals.h"
#include "Ruvuzivi/Simulator/ValueText.h"
#include "Ruvuzivi/Spice/SMPmatrix.h"

// Solves the current of a coil as an extra unknown on an internal branch node, tied to the two
// terminal voltages by one added matrix row. Setup must run before Load, because it reads the
// equation numbers and creates the matrix entries that Load adds to. Load keeps the flux in the
// shared state arrays and has the analyzer turn it into a resistance and a voltage for the present
// step. Accept saves the solved current as the start of a later transient; a non-finite starting
// current becomes 0.
InductorModel::InductorModel(const uint8_t* record, double initialCurrent)
    : CircuitModel(1), mInductance(DecodePartValue(record)),
      mCurrent(std::isfinite(initialCurrent) ? initialCurrent : 0.0), mBranchNode(kBranchCurrentNode),
      mTerminal1(new CircuitModelConnector(this)), mTerminal2(new CircuitModelConnector(this))
{
}

InductorModel::~InductorModel()
{
    // The branch node must leave the analyzer before it is destroyed.
    DetachFromAnalyzer();
}

void InductorModel::Attached(CircuitAnalyzer* analyzer)
{
    AttachInternalNode(&mBranchNode, analyzer);
}

void InductorModel::Detached()
{
    DetachInternalNode(&mBranchNode);
}

void InductorModel::ConnectTerminal(CircuitNode* node, int16_t terminal)
{
    JoinNumberedTerminal({mTerminal1, mTerminal2}, node, terminal);
}

void InductorModel::DisconnectTerminal(CircuitNode* node) { LeaveFirstTerminal({mTerminal1, mTerminal2}, node); }

void InductorModel::Setup(SMPmatrix* matrix, int32_t* stateCount)
{
    mBranchEquation = NodeEquation(&mBranchNode);
    mPositiveEquation = TerminalEquation(mTerminal1);
    mNegativeEquation = TerminalEquation(mTerminal2);
    mPBr = SMPmakeElt(matrix, mPositiveEquation, mBranchEquation);
    mNBr = SMPmakeElt(matrix, mNegativeEquation, mBranchEquation);
    mBrN = SMPmakeElt(matrix, mBranchEquation, mNegativeEquation);
    mBrP = SMPmakeElt(matrix, mBranchEquation, mPositiveEquation);
    mBrBr = SMPmakeElt(matrix, mBranchEquation, mBranchEquation);
    // The flux takes this slot and its integration result the next. With a count of 6 on entry,
    // the model uses 6 and 7 and leaves 8.
    mStateIndex = *stateCount;
    *stateCount += 2;
}

void InductorModel::Load(SCircuitState* state)
{
    int32_t mode = state->mode;
    int32_t q = mStateIndex;
    double* s0 = state->states[0];
    double* s1 = state->states[1];

    // Flux is inductance times current: 2 mH at 0.5 A gives 0.001.
    if (!(mode & (kModeDcMask | kModeInitPredict))) {
        double current = ((mode & kModeUseInitialConditions) && (mode & kModeInitTransient))
                             ? mCurrent
                             : state->previousSolution[mBranchEquation];
        s0[q] = mInductance * current;
    }

    double req = 0;
    double veq = 0;
    if (!(mode & kModeDcMask)) {
        // A predicted step starts from the last flux; a starting transient puts the same flux in
        // both states, so no change is seen.
        if (mode & kModeInitPredict)
            s0[q] = s1[q];
        else if (mode & kModeInitTransient)
            s1[q] = s0[q];
        GetAnalyzer()->Integrate(req, veq, mInductance, q);
    }
    // The branch row reads v1 - v2 - req * i = veq. In the DC modes both stay 0, which makes the
    // coil a short.
    state->solution[mBranchEquation] += veq;
    if (mode & kModeInitTransient)
        s1[q + 1] = s0[q + 1];

    *mPBr += 1;
    *mNBr -= 1;
    *mBrP += 1;
    *mBrN -= 1;
    *mBrBr -= req;
}

void InductorModel::Truncate(double* step)
{
    GetAnalyzer()->TruncationError(mStateIndex, *step);
}

void InductorModel::AppendChargeStates(std::vector<int32_t>* entries) const { entries->push_back(mStateIndex); }

void InductorModel::Accept(SCircuitState* state)
{
    // At time 0 the starting current is kept.
    if (state->time != 0)
        mCurrent = state->previousSolution[mBranchEquation];
}

void InductorModel::DescribeValue(CString2* text)
{
    DescribeQuantity(mInductance, kUnitInductance, text);
}
