// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Simulator/CapacitorModel.h"

#include <cmath>

#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "Ruvuzivi/Simulator/CircuitAnalyzer.h"
#include "Ruvuzivi/Simulator/ModelTerminals.h"
#include "Ruvuzivi/Simulator/ValueText.h"
#include "Ruvuzivi/Spice/SMPmatrix.h"

namespace {

// A voltage from saved data or a part that is not a number would make the
// polarity flip at every set-up; it counts as uncharged.
double Sane(double voltage)
{
    return std::isfinite(voltage) ? voltage : 0.0;
}

} // namespace

CapacitorModel::CapacitorModel(const uint8_t* record, double initialVoltage)
    : CircuitModel(1), mKind(RecordInt16(record + 4)), mCapacitance(DecodePartValue(record)),
      mStoredVoltage(Sane(initialVoltage)), mRatedVoltage(DecodePartValue(record + 6)),
      mDelay(DecodePartValue(record + 10)), mFirst(new CircuitModelConnector(this)),
      mSecond(new CircuitModelConnector(this))
{
}

void CapacitorModel::SwapConnectors()
{
    CircuitModelConnector* first = mFirst;
    mFirst = mSecond;
    mSecond = first;
}

void CapacitorModel::ConnectTerminal(CircuitNode* node, int16_t terminal)
{
    // The part's terminal 1 is the second connector while the reference
    // direction is turned around.
    if (mPolaritySwapped)
        JoinNumberedTerminal({mSecond, mFirst}, node, terminal);
    else
        JoinNumberedTerminal({mFirst, mSecond}, node, terminal);
}

void CapacitorModel::DisconnectTerminal(CircuitNode* node) { LeaveFirstTerminal({mFirst, mSecond}, node); }

void CapacitorModel::Setup(SMPmatrix* matrix, int32_t* stateCount)
{
    if (!(mStoredVoltage >= 0)) {
        SwapConnectors();
        mStoredVoltage = -mStoredVoltage;
        mPolaritySwapped = mPolaritySwapped ? 0 : 1;
    }
    mPositiveEquation = TerminalEquation(mFirst);
    mNegativeEquation = TerminalEquation(mSecond);
    mPP = SMPmakeElt(matrix, mPositiveEquation, mPositiveEquation);
    mNN = SMPmakeElt(matrix, mNegativeEquation, mNegativeEquation);
    mPN = SMPmakeElt(matrix, mPositiveEquation, mNegativeEquation);
    mNP = SMPmakeElt(matrix, mNegativeEquation, mPositiveEquation);
    mStateIndex = *stateCount;
    *stateCount += 2;
}

void CapacitorModel::Load(SCircuitState* state)
{
    int32_t mode = state->mode;
    if (!(mode & (kModeTransient | kModeTransientOp)))
        return;

    int32_t q = mStateIndex;
    double* s0 = state->states[0];
    double* s1 = state->states[1];
    double voltage;
    if (((mode & kModeDcMask) && (mode & kModeInitJunction)) ||
        ((mode & kModeUseInitialConditions) && (mode & kModeInitTransient)))
        voltage = mStoredVoltage;
    else
        voltage = state->previousSolution[mPositiveEquation] - state->previousSolution[mNegativeEquation];

    if (!(mode & kModeTransient)) {
        s0[q] = mCapacitance * voltage;
        return;
    }
    if (mode & kModeInitPredict) {
        s0[q] = s1[q];
    } else {
        s0[q] = mCapacitance * voltage;
        if (mode & kModeInitTransient)
            s1[q] = s0[q];
    }

    double geq = 0;
    double ceq = 0;
    GetAnalyzer()->Integrate(geq, ceq, mCapacitance, q);
    if (mode & kModeInitTransient)
        s1[q + 1] = s0[q + 1];

    *mPP += geq;
    *mNN += geq;
    *mPN -= geq;
    *mNP -= geq;
    state->solution[mPositiveEquation] -= ceq;
    state->solution[mNegativeEquation] += ceq;
}

void CapacitorModel::Truncate(double* step)
{
    GetAnalyzer()->TruncationError(mStateIndex, *step);
}

void CapacitorModel::AppendChargeStates(std::vector<int32_t>* entries) const { entries->push_back(mStateIndex); }

void CapacitorModel::Accept(SCircuitState* state)
{
    if (state->time != 0)
        mStoredVoltage = Sane(GetVoltage());
    RunFailureTest(state, IsOverVoltage(), mDelay, &mOverloadStart, &mBlown);
}

void CapacitorModel::Detached() { mOverloadStart = -1; }

void CapacitorModel::DescribeValue(CString2* text)
{
    DescribeQuantity(mCapacitance, kUnitCapacitance, text);
}

double CapacitorModel::GetVoltage() const
{
    return mFirst->GetVoltage() - mSecond->GetVoltage();
}

bool CapacitorModel::IsOverVoltage() const
{
    return mKind == kBreaksDown && std::fabs(GetVoltage()) > mRatedVoltage;
}

void CapacitorModel::Write(DataWriter& writer) const
{
    writer.WriteValue<int16_t>(mPolaritySwapped);
    writer.WriteValue<int16_t>(mBlown);
    writer.WriteValue<double>(mStoredVoltage);
}

bool CapacitorModel::Read(DataReader& reader)
{
    if (reader.Remaining() < kSavedStateSize) {
        // Damaged data: consume what is left so the reader reports it, and
        // keep the model as it is.
        uint8_t rest[kSavedStateSize];
        reader.Read(rest, kSavedStateSize);
        return false;
    }
    const int16_t swapped = reader.ReadValue<int16_t>();
    const int16_t blown = reader.ReadValue<int16_t>();
    const double voltage = reader.ReadValue<double>();
    // A flag of -1 or 32767 would be shown as set, a voltage of no number
    // as none: neither is a state the capacitor was saved in.
    if (reader.Failed() || (swapped != 0 && swapped != 1) || (blown != 0 && blown != 1) || !std::isfinite(voltage))
        return false;

    mStoredVoltage = voltage;
    const int16_t flag = swapped;
    // The connectors follow the flag; a model already in that orientation
    // keeps its pairing of terminals and connectors.
    if (flag != mPolaritySwapped)
        SwapConnectors();
    mPolaritySwapped = flag;
    RestoreBrokenFlag(blown, &mBlown);
    return true;
}
