// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Simulator/ResistorModel.h"

#include <cmath>

#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "Ruvuzivi/Simulator/CircuitAnalyzer.h"
#include "Ruvuzivi/Simulator/CircuitModelConnector.h"
#include "Ruvuzivi/Simulator/CircuitNode.h"
#include "Ruvuzivi/Simulator/ModelTerminals.h"
#include "Ruvuzivi/Simulator/ValueText.h"
#include "Ruvuzivi/Spice/SMPmatrix.h"

// Puts a linear resistance into the circuit equations and watches it for overload. Setup must run
// before Load, which writes through the four matrix pointers Setup obtains. Solved node values
// come back through the terminals: GetVoltage feeds GetCurrent and GetPower, and IsOverloaded
// compares one of these with the limit when Accept runs. mResistance keeps the value as given,
// while the equations, current and power use mConductance, so the two must change together.
ResistorModel::ResistorModel(const uint8_t* record) : CircuitModel(0)
{
    mResistance = DecodePartValue(record);
    mFailureMode = RecordInt16(record + 4);
    mLimit = DecodePartValue(record + 6);
    mDelay = DecodePartValue(record + 10);
    mConductance = ConductanceOf(mResistance);
    MakeTerminals();
}

// The conductance comes from the parameter, not from mResistance, which is declared after
// mConductance and so is not yet initialised here.
ResistorModel::ResistorModel(double resistance, int16_t failureMode, double limit, double delay)
    : CircuitModel(0), mFailureMode(failureMode), mConductance(ConductanceOf(resistance)), mResistance(resistance),
      mLimit(limit), mDelay(delay)
{
    MakeTerminals();
}

void ResistorModel::MakeTerminals()
{
    // Registered with the model, which deletes them.
    mTerminal1 = new CircuitModelConnector(this);
    mTerminal2 = new CircuitModelConnector(this);
}

double ResistorModel::ConductanceOf(double resistance)
{
    // Written as a negation because a plain less-than test is false for NaN. Zero ohms conducts
    // 1e9, 100 ohms 0.01.
    if (!(resistance >= kMinimumResistance)) // also NaN
        return 1 / kMinimumResistance;
    return 1 / resistance;
}

CircuitModelConnector* ResistorModel::GetTerminal(int16_t terminal) const
{
    return terminal == 1 ? mTerminal1 : terminal == 2 ? mTerminal2 : nullptr;
}

void ResistorModel::ConnectTerminal(CircuitNode* node, int16_t terminal)
{
    JoinNumberedTerminal({mTerminal1, mTerminal2}, node, terminal);
}

void ResistorModel::DisconnectTerminal(CircuitNode* node)
{
    if (!node)
        return;
    // No early exit after a match: both ends may sit on the same node.
    for (CircuitModelConnector* connector : {mTerminal1, mTerminal2}) {
        if (connector->GetNode() == node)
            node->RemoveConnector(connector);
    }
}

void ResistorModel::Setup(SMPmatrix* matrix, int32_t*)
{
    mEquationA = TerminalEquation(mTerminal1);
    mEquationB = TerminalEquation(mTerminal2);
    mElementAA = SMPmakeElt(matrix, mEquationA, mEquationA);
    mElementBB = SMPmakeElt(matrix, mEquationB, mEquationB);
    mElementAB = SMPmakeElt(matrix, mEquationA, mEquationB);
    mElementBA = SMPmakeElt(matrix, mEquationB, mEquationA);
}

// Stamps the current g * (Va - Vb), leaving one end and entering the other. The terms are added,
// not assigned, because other models on these nodes share the elements.
void ResistorModel::Load(SCircuitState*)
{
    *mElementAA += mConductance;
    *mElementBB += mConductance;
    *mElementAB -= mConductance;
    *mElementBA -= mConductance;
}

void ResistorModel::Accept(SCircuitState* state)
{
    RunFailureTest(state, IsOverloaded(), mDelay, &mOverloadStart, &mBroken);
}

// -1 means no overload is being timed; simulated time starts at 0, so 0 could be a real start.
void ResistorModel::Detached() { mOverloadStart = -1; }

void ResistorModel::DescribeValue(CString2* text) { DescribeQuantity(mResistance, kUnitResistance, text); }

void ResistorModel::DescribeFailureLimit(CString2* text) const
{
    switch (mFailureMode) {
    case kResistorFailsOverCurrent:
        DescribeQuantity(mLimit, kUnitCurrent, text);
        break;
    case kResistorFailsOverPower:
        DescribeQuantity(mLimit, kUnitPower, text);
        break;
    default:
        text->Assign("");
        break;
    }
}

void ResistorModel::SetResistance(double resistance)
{
    mResistance = resistance;
    mConductance = ConductanceOf(resistance);
    if (CircuitAnalyzer* analyzer = GetAnalyzer())
        analyzer->SetRebuildNeeded();
}

double ResistorModel::GetVoltage() const { return mTerminal1->GetVoltage() - mTerminal2->GetVoltage(); }

double ResistorModel::GetCurrent() const { return std::fabs(GetVoltage()) * mConductance; }

double ResistorModel::GetPower() const
{
    double v = std::fabs(GetVoltage());
    return v * (v * mConductance);
}

bool ResistorModel::IsOverloaded() const
{
    // A reading exactly at the limit is not an overload.
    switch (mFailureMode) {
    case kResistorFailsOverCurrent:
        return GetCurrent() > mLimit;
    case kResistorFailsOverPower:
        return GetPower() > mLimit;
    default:
        return false;
    }
}

void ResistorModel::Write(DataWriter& writer) const
{
    // The mode itself is not written, so Read needs a model built with the same mode to agree on
    // whether a flag follows.
    if (mFailureMode != kResistorNeverFails)
        writer.WriteValue<int16_t>(mBroken);
}

bool ResistorModel::Read(DataReader& reader)
{
    if (mFailureMode == kResistorNeverFails)
        return true;
    // Swapped by the reader when the data came in the other byte order.
    const int16_t broken = reader.ReadValue<int16_t>();
    if (reader.Failed() || (broken != 0 && broken != 1))
        return false;
    RestoreBrokenFlag(broken, &mBroken);
    return true;
}
