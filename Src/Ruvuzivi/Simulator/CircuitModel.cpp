// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Simulator/CircuitModel.h"

#include "Ruvuzivi/Simulator/CircuitAnalyzer.h"

// Ties a device model to one analyzer at a time and carries out its breaking. The optional hooks
// default to doing nothing, so a device overrides just what it needs. Failure tests and restored
// flags both break through Break, which leaves the analyzer before dropping the node connections.
CircuitModel::CircuitModel(int16_t reactive) : mReactive(reactive ? 1 : 0) {}

CircuitModel::~CircuitModel()
{
    DetachFromAnalyzer();
    DisconnectAll();
}

void CircuitModel::Attached(CircuitAnalyzer*) {}

void CircuitModel::Detached() {}

void CircuitModel::SetInitialConditions(SCircuitState*) {}

void CircuitModel::Truncate(double*) {}

void CircuitModel::AppendChargeStates(std::vector<int32_t>*) const {}

bool CircuitModel::StoresFlux() const { return false; }

bool CircuitModel::HoldsVoltage() const { return false; }

void CircuitModel::ConvergenceTest(SCircuitState*) {}

void CircuitModel::Accept(SCircuitState*) {}

void CircuitModel::DescribeValue(CString2*) {}

void CircuitModel::AttachToAnalyzer(CircuitAnalyzer* analyzer)
{
    // A model already attached stays where it is, even when another analyzer is passed.
    if (mAnalyzer || !analyzer)
        return;
    mAnalyzer = analyzer;
    analyzer->AddModel(this);
    Attached(analyzer);
}

void CircuitModel::DetachFromAnalyzer()
{
    if (!mAnalyzer)
        return;
    mAnalyzer->RemoveModel(this);
    // Runs while mAnalyzer is still set, so an override can still reach the analyzer.
    Detached();
    mAnalyzer = nullptr;
}

SCircuitState* CircuitModel::GetCircuitState() const { return mAnalyzer ? mAnalyzer->GetCircuitState() : nullptr; }

void CircuitModel::Break(int16_t* broken)
{
    DetachFromAnalyzer();
    DisconnectAll();
    *broken = 1;
}

bool CircuitModel::RunFailureTest(const SCircuitState* state, bool overloaded, double delay, double* overloadStart,
                                  int16_t* broken)
{
    if (overloaded) {
        // A negative start means no overload is being timed.
        if (*overloadStart < 0) {
            *overloadStart = state->wallClockSeconds;
            return false;
        }
        // With delay 2 and a start at 10.0, 11.5 waits and 12.0 breaks; one solution without
        // overload in between restarts the timing.
        if (state->wallClockSeconds - *overloadStart < delay)
            return false;
        Break(broken);
        *overloadStart = -1;
        return true;
    }
    *overloadStart = -1;
    return false;
}

void CircuitModel::RestoreBrokenFlag(int16_t readFlag, int16_t* broken)
{
    // Saved data may be damaged: any non-zero flag means broken.
    int16_t flag = readFlag ? 1 : 0;
    if (flag == *broken)
        return;
    // Clearing a set flag changes the flag alone: nothing is reattached or reconnected here.
    if (flag && !*broken)
        Break(broken);
    else
        *broken = flag;
}
