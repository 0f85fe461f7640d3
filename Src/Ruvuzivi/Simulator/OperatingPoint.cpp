// SPDX-License-Identifier: GPL-3.0-or-later
// The DC operating point, the Newton-Raphson iteration shared with the
// transient analysis, its convergence test and the junction limiting.
#include <cmath>
#include <utility>

#include "Ruvuzivi/Simulator/CircuitAnalyzer.h"
#include "Ruvuzivi/Simulator/CircuitNodeVisitors.h"
#include "Ruvuzivi/Spice/SMPmatrix.h"

// Finds a circuit's solution by repeated linearisation. OperatingPoint sets the DC mode and hands
// over to NewtonIterate, which loads the models, factors and solves the matrix, and moves the init
// bits of the shared mode on until ConvergenceTest accepts a floating pass. The two limiters are
// called by device models during a load to shorten voltage steps that would upset the iteration.
// The solution vectors trade places after each unfinished pass, so a load reads the latest result
// from previousSolution.
void CircuitAnalyzer::SetInitMode(int32_t initBits) { mState->mode = (mState->mode & ~kModeInitMask) | initBits; }

int32_t CircuitAnalyzer::OperatingPoint()
{
    SCircuitState* s = mState;
    s->mode = 0;
    SetInitialConditions();
    s->time = 0;
    s->delta = 0;
    // Of the bits present after SetInitialConditions, only the initial-condition flag survives.
    s->mode = (s->mode & kModeUseInitialConditions) | kModeDcOp | kModeInitJunction;
    s->order = 1;
    for (double& d : s->deltaOld)
        d = s->delta;
    RotateStatesForward(s);
    return NewtonIterate(s->operatingPointIterationLimit);
}

int32_t CircuitAnalyzer::NewtonIterate(int32_t iterationLimit)
{
    SCircuitState* s = mState;
    if ((s->mode & kModeTransientOp) && (s->mode & kModeUseInitialConditions)) {
        // The stored initial conditions are the operating point: load once
        // so the charges and fluxes enter the present states, solve nothing.
        std::swap(s->solution, s->previousSolution);
        // The swap above puts the initial values where models read their voltages.
        Load();
        return kAnalysisOk;
    }
    if (s->solverState & kSolverUninitialised)
        ReinitVectors();

    // A circuit that does not converge must not hold the program: the number
    // of loads is bounded by the limit handed in (at least one full
    // junction, fix and float sequence).
    const int32_t maxLoads = iterationLimit < 3 ? 3 : iterationLimit;
    int32_t loads = 0;
    for (;;) {
        if (loads >= maxLoads)
            return kAnalysisNoConvergence;
        s->nonConvergenceCount = 0;
        Load();
        ++loads;

        if (!(s->solverState & kSolverPreordered)) {
            SMPpreOrder(s->matrix);
            s->solverState |= kSolverPreordered;
        }
        // Pivots chosen for other values may not suit a first load, so a full reorder is forced.
        if ((s->mode & kModeInitJunction) || ((s->mode & kModeInitTransient) && loads == 1))
            s->solverState |= kSolverReorder;

        if (s->solverState & kSolverReorder) {
            int error = SMPreorder(s->matrix, s->pivotAbsTol, s->pivotRelTol, s->diagonalGmin);
            s->solverState &= ~kSolverReorder;
            // A singular matrix is never solved; keep the reorder request so
            // a later call starts with a fresh ordering.
            if (error != SparseErrorNone) {
                s->solverState |= kSolverReorder;
                return error == SparseErrorNoMemory ? kAnalysisNoMemory : kAnalysisSingular;
            }
        } else {
            int error = SMPluFac(s->matrix, s->pivotAbsTol, s->diagonalGmin);
            if (error != SparseErrorNone) {
                // The failed refactorisation overwrote values: load afresh,
                // then reorder.
                s->solverState |= kSolverReorder;
                // The mode is unchanged and the load still counts, so repeated failures end at the
                // limit.
                continue;
            }
        }

        SMPsolve(s->matrix, s->solution, s->spareSolution);
        // Entry 0 is ground and must read 0 in the next load.
        s->solution[0] = 0;
        s->spareSolution[0] = 0;
        s->previousSolution[0] = 0;
        for (int32_t i = 1; i < s->equationCount; ++i) {
            if (!std::isfinite(s->solution[i]))
                return kAnalysisNoConvergence;
        }

        // The first pass has no earlier result from this run to compare with, so it never counts
        // as converged.
        if (s->nonConvergenceCount != 0 || loads == 1)
            s->nonConvergenceCount = 1;
        else
            s->nonConvergenceCount = ConvergenceTest();

        // Only the floating mode can end the loop with success. An operating point passes
        // junction, fix and float, so it takes at least three loads, which is why maxLoads is
        // never below 3.
        switch (s->mode & kModeInitMask) {
        case kModeInitFloat:
            if (s->nonConvergenceCount == 0)
                return kAnalysisOk;
            break;
        case kModeInitJunction:
            SetInitMode(kModeInitFix);
            s->solverState |= kSolverReorder;
            break;
        case kModeInitFix:
            if (s->nonConvergenceCount == 0)
                SetInitMode(kModeInitFloat);
            break;
        case kModeInitTransient:
            if (loads == 1)
                s->solverState |= kSolverReorder;
            SetInitMode(kModeInitFloat);
            break;
        case kModeInitPredict:
            SetInitMode(kModeInitFloat);
            break;
        default:
            break;
        }
        std::swap(s->solution, s->previousSolution);
    }
}

int32_t CircuitAnalyzer::ConvergenceTest()
{
    SCircuitState* s = mState;
    if (s->equationCount - 1 > 0) {
        NonConvergentNodeLocater locater(s);
        mNodes.ForEachNode(locater, MakeNodeKey(1, 0));
        if (locater.GetFound())
            return 1;
    }
    for (auto pos = mModels.GetHeadPosition(); pos;) {
        // The count is 0 on entry, as NewtonIterate calls this only then, so a nonzero value here
        // comes from the model just tested.
        mModels.GetNext(pos)->ConvergenceTest(s);
        if (s->nonConvergenceCount != 0)
            return 1;
    }
    return 0;
}

double CircuitAnalyzer::LimitJunctionVoltage(double newVoltage, double oldVoltage, double thermalVoltage,
                                             double criticalVoltage, int32_t* limited)
{
    double v = newVoltage;
    // Only a large step that ends above the critical voltage is shortened.
    if (v > criticalVoltage && AbsDouble(v - oldVoltage) > 2 * thermalVoltage) {
        if (oldVoltage > 0) {
            double a = 1 + (v - oldVoltage) / thermalVoltage;
            // A rise is compressed to a logarithm: from 0.6 to 1.0 with a thermal voltage of
            // 0.025, a is 17 and the result 0.671. A fall this large makes a negative and lands on
            // the critical voltage.
            v = a > 0 ? oldVoltage + thermalVoltage * std::log(a) : criticalVoltage;
        } else {
            v = thermalVoltage * std::log(v / thermalVoltage);
        }
        *limited = 1;
    } else {
        *limited = 0;
    }
    return v;
}

double CircuitAnalyzer::LimitFetVoltage(double newVoltage, double oldVoltage, double threshold)
{
    double v = newVoltage;
    const double vold = oldVoltage;
    const double vto = threshold;
    // The permitted step grows with the distance from the threshold. For vold = -5 and vto = -2,
    // hi is 8, so a new value of -20 becomes -13.
    const double hi = AbsDouble(2 * (vold - vto)) + 2;
    const double lo = hi / 2 + 2;
    const double vtox = vto + 3.5;
    const double d = v - vold;
    if (vold >= vtox) {
        if (d <= 0) {
            if (v >= vtox) {
                if (-d > lo)
                    v = vold - lo;
            } else {
                // A device well switched on stops at vto + 2 on the way down, so one pass cannot
                // jump past the threshold.
                v = MaxOf(v, vto + 2);
            }
        } else if (d >= hi) {
            v = vold + hi;
        }
    } else if (vold >= vto) {
        // Near the threshold the result stays between vto - 0.5 and vto + 4; with vto = -2 that is
        // -2.5 to 2.
        v = d <= 0 ? MaxOf(v, vto - 0.5) : MinOf(v, vto + 4);
    } else {
        if (d <= 0) {
            if (-d > hi)
                v = vold - hi;
        } else if (v > vto + 0.5) {
            // A device that was off may only just turn on in one pass.
            v = vto + 0.5;
        } else if (d > lo) {
            v = vold + lo;
        }
    }
    return v;
}
