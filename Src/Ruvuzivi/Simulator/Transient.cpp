// SPDX-License-Identifier: GPL-3.0-or-later
// Transient analysis: the start from the models' stored initial conditions,
// the stepping loop that brings simulated time to the wall clock, the
// breakpoint list, the integration coefficients, the choice of each state's
// formula, the integration of one state and the truncation-error step limit.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "Platform/Clock.h"
#include "Ruvuzivi/Simulator/CircuitAnalyzer.h"
#include "Ruvuzivi/Simulator/CircuitMath.h"
#include "Ruvuzivi/Simulator/CircuitModelConnector.h"
#include "Ruvuzivi/Simulator/SCircuitState.h"

namespace {

// A tick that finds the wall clock more than this far ahead of simulated
// time (seconds) skips the gap instead of simulating it.
constexpr double kMaxTransientBacklog = 1.0;
// After such a skip, the tick still advances by one idle period.
constexpr double kTransientCatchUpStep = 4.0 / 60.0;
// Bounds of one call's work: step attempts (each a Newton iteration) and
// wall-clock milliseconds, both checked after every attempt.
constexpr int32_t kMaxTransientAttempts = 5000;
constexpr uint64_t kMaxTransientMilliseconds = 50;

// The second-order steps are trapezoidal, each state damped on its own
// where the trapezoid would ring. Over a step of z = step x stiffness the
// trapezoid carries what is left of a state's decay by (1 - z/2)/(1 + z/2):
// within 4 % of the exact factor up to z = 0.75, and negative, a swing past
// where the state is heading, beyond 2. So:
// - a state still moving holds the step to this many of its time constants;
// - a state that has settled, and that the next step (at most twice this
//   one) would take past this, is integrated by backward Euler, which never
//   swings past at any step and whose error there is that of a settled state;
// - every other state takes the trapezoid as it comes.
// The stiffness of a state is how fast it is drawn towards where it is
// heading, measured between its last two points; only a state whose
// stiffness between the two points before agrees within this fraction is
// decaying (ChooseStateFormula).
constexpr double kMaxStiffStep = 0.75;
constexpr double kRateSpread = 0.2;

// A state that swings (a coil and a capacitor passing their energy to and
// fro) is carried by the trapezoid with its amplitude kept, but each step
// turns it by (w x step)^3 / 12 less than it should; the error test bounds
// that turn step by step, while the reading drifts by their sum over every
// swing the ringing lasts. So a swinging state holds the step to this many
// radians of its swing: for a Q of 20 the drift then stays within 1 % of
// the battery.
constexpr double kSwingStep = 0.07;
// A swing of this many radians a step or more (a third of a turn; a state
// rung by the trapezoid turns half a turn a step) is no swing the steps
// follow.
constexpr double kMaxSwingTurn = 2;
// A swing smaller than this share of the error test's relative tolerance
// for the charge, or for the largest swing the state made, needs no
// resolving: what the steps then miss of it stays below that share.
constexpr double kSwingFloor = 0.25;
// How far the root of a swing (its decay and its turn, a point of the
// complex plane) may move from one accepted point to the next, as a share
// of its rate. A ring keeps its root: a coil swinging into a capacitor
// through a diode, driven by the junction's drop as its current moves it,
// moves it by up to a seventh, and at a tenth its steps grew past the
// swing while it was still driven (the capacitor then held more than
// 0.3 % of the battery off the independent solver's value; within that
// at this bound). The mixtures of decays of many junctions or
// capacitors relaxing together fit roots that wander, now their turn, now
// their decay, by a quarter a point as their parts die away at their own
// pace (a diode grid's junctions in their first microseconds): compared
// by the rate alone, which moves less, they passed for a swing and held
// the steps short for nothing.
constexpr double kSwingSpread = 0.15;

// Truncation-error factors by order, 1 first.
constexpr double kGearErrorFactor[6] = {0.5, 0.2222222222, 0.1363636364, 0.096, 0.07299270073, 0.0583090379};
constexpr double kTrapezoidalErrorFactor[2] = {0.5, 0.08333333333};

// The last state vector a step of the highest order reaches.
int LastStateVector(const SCircuitState* ckt) { return MinLong(ckt->maxOrder + 1, kStateVectorCount - 1); }

void RotateStatesBack(SCircuitState* ckt)
{
    int last = LastStateVector(ckt);
    double* newest = ckt->states[0];
    for (int i = 0; i < last; ++i)
        ckt->states[i] = ckt->states[i + 1];
    ckt->states[last] = newest;
}

void CopyStates(SCircuitState* ckt, int from, int to)
{
    if (ckt->stateCount > 0)
        std::memcpy(ckt->states[to], ckt->states[from], sizeof(double) * static_cast<size_t>(ckt->stateCount));
}

bool AtBreakpoint(const SCircuitState* ckt)
{
    return ckt->time == ckt->breakpoints[0] || ckt->breakpoints[0] - ckt->time <= ckt->minStep;
}

// The error test's tolerance for the current of the state at q: its
// relative tolerance of the larger current at the step's two ends, or of
// the larger charge over the step.
double ToleranceOf(const SCircuitState* ckt, int32_t q)
{
    const double* s0 = ckt->states[0];
    const double* s1 = ckt->states[1];
    double currentTol = ckt->absTol + ckt->relTol * MaxOf(std::fabs(s0[q + 1]), std::fabs(s1[q + 1]));
    double chargeTol =
        ckt->relTol * MaxOf(MaxOf(std::fabs(s0[q]), std::fabs(s1[q])), ckt->chargeTol) / ckt->delta;
    return MaxOf(currentTol, chargeTol);
}

} // namespace

// The step after an accepted one, from what the error test allows at the
// present step (`limit`). The test's charge tolerance is a fraction of the
// charge per step, so the limit it gives is not a fixed size but moves
// against the step it was computed at (as 1 / step at the first order): the
// step it names would fail the test taken from there, be rejected and come
// back, every other step. The step the test would pass at lies between the
// two: the present step moved towards the limit by order / (order + 1) of
// the way on a logarithmic scale. A shorter limit is taken as it is; growth
// stays at most twofold.
double CircuitAnalyzer::NextStep(double limit) const
{
    const SCircuitState* ckt = mState;
    if (limit <= ckt->delta)
        return limit;
    double step = ckt->delta * std::pow(limit / ckt->delta, ckt->order / (ckt->order + 1.0));
    return MinOf(2 * ckt->delta, step);
}

void RotateStatesForward(SCircuitState* ckt)
{
    int last = LastStateVector(ckt);
    double* oldest = ckt->states[last];
    for (int i = last; i > 0; --i)
        ckt->states[i] = ckt->states[i - 1];
    ckt->states[0] = oldest;
}

int32_t CircuitAnalyzer::StartTransient()
{
    SCircuitState* ckt = mState;
    ckt->mode = kModeUseInitialConditions;
    SetInitialConditions();
    mTransientStart = ckt->wallClockSeconds;
    double first = MinOf(ckt->finalTime / 50, ckt->step);

    FreeAndNull(ckt->breakpoints);
    AllocDoubles(ckt->breakpoints, 2);
    ckt->breakpoints[0] = 0;
    ckt->breakpoints[1] = ckt->finalTime;
    ckt->breakpointCount = 2;

    ckt->time = 0;
    ckt->delta = 0;
    ckt->breakpointStep = 1;
    // With these bits the iteration only loads: the charges and fluxes of the
    // initial conditions enter the present state vector.
    ckt->mode = kModeUseInitialConditions | kModeTransientOp | kModeInitJunction;
    int32_t result = NewtonIterate(ckt->transientIterationLimit);

    ckt->order = 1;
    for (double& old : ckt->deltaOld)
        old = ckt->maxStep;
    ckt->delta = first / 10;
    ckt->savedDelta = ckt->finalTime / 50;
    ckt->mode = kModeUseInitialConditions | kModeTransient | kModeInitTransient;
    ckt->integrationCoefficients[0] = 0;
    ckt->integrationCoefficients[1] = 0;
    CopyStates(ckt, 0, 1);
    mChargeStates.clear();
    for (auto pos = mModels.GetHeadPosition(); pos;)
        mModels.GetNext(pos)->AppendChargeStates(&mChargeStates);
    mStateFormulas.assign(static_cast<size_t>(ckt->stateCount), StateFormula::kTrapezoid);
    mSwings.assign(static_cast<size_t>(ckt->stateCount), Swing{});
    mLargestSwings.assign(static_cast<size_t>(ckt->stateCount), 0);
    mStiffnesses.assign(static_cast<size_t>(ckt->stateCount), 0);
    mStiffnessesNoted = false;
    FindStatesThatMayRing();
    ckt->breakpointStep = 0;
    mFirstStep = 1;
    mRestartOrder = false;
    // Should even the initial load have failed, the stepping is still set
    // up, so a later tick can start it.
    if (result != kAnalysisOk)
        return result;
    return RunTransientTo(ckt->startTarget);
}

// One tick's work is bounded, in attempts and in wall-clock time: a circuit
// too stiff to keep up goes on from the reached time at the next tick. The
// clock is read after every attempt, accepted or not, since a step whose
// iteration keeps failing costs as much as one that succeeds.
struct CircuitAnalyzer::TickWork {
    explicit TickWork(const SCircuitState* ckt)
        : accepted(ckt->solution, ckt->solution + ckt->equationCount), startMs(platform::NowMilliseconds())
    {
    }
    bool Exhausted() const
    {
        return attempts >= kMaxTransientAttempts || platform::NowMilliseconds() - startMs >= kMaxTransientMilliseconds;
    }

    // What the last accepted time point left in the solution vector, put
    // back when the tick gives up part way.
    std::vector<double> accepted;
    const uint64_t startMs;
    int32_t attempts = 0;
    // Whether a time point was accepted: a solution to deliver.
    bool progressed = false;
};

int32_t CircuitAnalyzer::RunTransientTo(double target)
{
    SCircuitState* ckt = mState;
    if (ckt->time >= target)
        return kAnalysisOk;
    target = SkipPause(target);
    SetBreakpoint(target);

    TickWork work(ckt);
    while (!Reached(target)) {
        PlanStep();
        BeginTimePoint();
        int32_t result = kAnalysisOk;
        if (TakeStep(work, &result) == StepEnd::kGaveUp) {
            ReturnToLastAcceptedPoint(work);
            // Steps accepted before this one are a solution of their own
            // time point: it is delivered, and the next tick goes on from it.
            return work.progressed ? kAnalysisOk : result;
        }
        FinishTimePoint(work);
        if (work.Exhausted())
            return kAnalysisOk;
    }
    return kAnalysisOk;
}

// After a pause (another screen, an inactive window) the wall clock has run
// far ahead: the gap is skipped rather than replayed, so the circuit goes on
// from where it was instead of freezing the screen to catch up.
double CircuitAnalyzer::SkipPause(double target)
{
    const SCircuitState* ckt = mState;
    if (target - ckt->time > kMaxTransientBacklog) {
        double skipped = target - ckt->time - kTransientCatchUpStep;
        mTransientStart += skipped;
        target -= skipped;
    }
    return target;
}

bool CircuitAnalyzer::Reached(double target) const
{
    const SCircuitState* ckt = mState;
    return ckt->time == target || target - ckt->time <= ckt->minStep;
}

// From a breakpoint (a tick target, the start) the steps start again at the
// first order and short; a step that would pass the next breakpoint is cut
// to land on it.
void CircuitAnalyzer::PlanStep()
{
    SCircuitState* ckt = mState;
    ckt->delta = MinOf(ckt->delta, ckt->maxStep);
    if (mRestartOrder) {
        ckt->order = 1;
        mRestartOrder = false;
    }
    if (AtBreakpoint(ckt)) {
        ckt->order = 1;
        ckt->delta = MinOf(ckt->delta, 0.1 * MinOf(ckt->savedDelta, ckt->breakpoints[1] - ckt->breakpoints[0]));
        if (mFirstStep)
            ckt->delta = ckt->delta / 10;
        ckt->delta = MaxOf(ckt->delta, 2 * ckt->minStep);
    } else if (ckt->time + ckt->delta >= ckt->breakpoints[0]) {
        ckt->savedDelta = ckt->delta;
        ckt->delta = ckt->breakpoints[0] - ckt->time;
        ckt->breakpointStep = 1;
    }
}

void CircuitAnalyzer::BeginTimePoint()
{
    SCircuitState* ckt = mState;
    for (int i = 5; i >= 0; --i)
        ckt->deltaOld[i + 1] = ckt->deltaOld[i];
    ckt->deltaOld[0] = ckt->delta;
    RotateStatesForward(ckt);
}

CircuitAnalyzer::StepEnd CircuitAnalyzer::TakeStep(TickWork& work, int32_t* result)
{
    SCircuitState* ckt = mState;
    for (;;) {
        const double startTime = ckt->time;
        const int32_t newton = SolveStep(startTime);
        ++work.attempts;
        if (newton != kAnalysisOk) {
            ShortenAfterFailedIteration(startTime);
            // Below the smallest step this tick gives up, and the next one
            // starts again from the last accepted point.
            if (ckt->delta < ckt->minStep || work.Exhausted()) {
                *result = newton;
                return StepEnd::kGaveUp;
            }
            continue;
        }

        ckt->mode = (ckt->mode & kModeUseInitialConditions) | kModeTransient | kModeInitPredict;
        if (mFirstStep) {
            AcceptFirstStep();
            return StepEnd::kAccepted;
        }
        const double limit = TruncationLimit();
        const double shorter = MinOf(2 * ckt->delta, limit);
        // A step already at the smallest size is kept even when the error
        // estimate asks for less: rejecting it again could only repeat the
        // same step for ever.
        if (shorter > 0.9 * ckt->delta || ckt->delta <= ckt->minStep) {
            AcceptStep(limit);
            return StepEnd::kAccepted;
        }
        RejectStep(startTime, shorter);
        if (work.Exhausted()) {
            *result = kAnalysisNoConvergence;
            return StepEnd::kGaveUp;
        }
    }
}

int32_t CircuitAnalyzer::SolveStep(double startTime)
{
    SCircuitState* ckt = mState;
    ckt->time = startTime + ckt->delta;
    // A step cut to land on a breakpoint lands on it exactly.
    if (ckt->breakpointStep && ckt->delta == ckt->breakpoints[0] - startTime)
        ckt->time = ckt->breakpoints[0];
    ckt->deltaOld[0] = ckt->delta;
    ComputeIntegrationCoefficients();
    return NewtonIterate(ckt->transientIterationLimit);
}

// A step whose iteration fails is taken again, eight times shorter, from the
// same point, at the first order.
void CircuitAnalyzer::ShortenAfterFailedIteration(double startTime)
{
    SCircuitState* ckt = mState;
    ckt->time = startTime;
    ckt->mode =
        (ckt->mode & kModeUseInitialConditions) | kModeTransient | (mFirstStep ? kModeInitTransient : kModeInitPredict);
    ckt->order = 1;
    ckt->delta = ckt->delta / 8;
    // The pivot order was chosen for the longer step's matrix; refactored in
    // it, the shorter step's matrix (its reactive conductances grown
    // eightfold) can lose all precision, and the iteration would then fail
    // at every shorter step too, the circuit frozen at this point tick after
    // tick. The retry chooses its pivots afresh.
    ckt->solverState |= kSolverReorder;
    ckt->breakpointStep = 0;
    ckt->deltaOld[0] = ckt->delta;
}

// The first step has no history to test its error against: it is taken as
// it came, and its start fills the history.
void CircuitAnalyzer::AcceptFirstStep()
{
    SCircuitState* ckt = mState;
    CopyStates(ckt, 1, 2);
    CopyStates(ckt, 1, 3);
    mFirstStep = 0;
    mStiffnessesNoted = false;
}

void CircuitAnalyzer::AcceptStep(double limit)
{
    SCircuitState* ckt = mState;
    const StateRates rates = ChooseStateFormulas();
    double next = NextStep(ChooseOrder(limit));
    if (ckt->order == 2 && rates.stiffness > 0)
        next = MinOf(next, kMaxStiffStep / rates.stiffness);
    if (rates.swing > 0)
        next = MinOf(next, kSwingStep / rates.swing);
    ckt->delta = MaxOf(next, ckt->minStep);
}

// A first-order step is followed by a second-order one where the error test
// at the second order lets the step grow.
double CircuitAnalyzer::ChooseOrder(double limit)
{
    SCircuitState* ckt = mState;
    if (ckt->order != 1)
        return limit;
    ckt->order = 2;
    const double secondOrderLimit = TruncationLimit();
    if (MinOf(2 * ckt->delta, secondOrderLimit) <= 1.05 * ckt->delta) {
        ckt->order = 1;
        return limit;
    }
    return secondOrderLimit;
}

void CircuitAnalyzer::RejectStep(double startTime, double shorter)
{
    SCircuitState* ckt = mState;
    ckt->time = startTime;
    ckt->delta = MaxOf(shorter, ckt->minStep);
    ckt->breakpointStep = 0;
}

// Back to the last accepted point: its states, step history and solution,
// so the node values stay those of that point.
void CircuitAnalyzer::ReturnToLastAcceptedPoint(const TickWork& work)
{
    SCircuitState* ckt = mState;
    RotateStatesBack(ckt);
    for (int i = 0; i < 6; ++i)
        ckt->deltaOld[i] = ckt->deltaOld[i + 1];
    if (ckt->delta < ckt->minStep)
        ckt->delta = ckt->minStep;
    std::memcpy(ckt->solution, work.accepted.data(), sizeof(double) * work.accepted.size());
    std::memcpy(ckt->previousSolution, work.accepted.data(), sizeof(double) * work.accepted.size());
}

void CircuitAnalyzer::FinishTimePoint(TickWork& work)
{
    SCircuitState* ckt = mState;
    work.progressed = true;
    ++mAcceptedTimePoints;
    std::memcpy(work.accepted.data(), ckt->solution, sizeof(double) * work.accepted.size());
    if (ckt->breakpoints[0] < ckt->time)
        ClearBreakpoint();
    ckt->breakpointStep = 0;
}

void CircuitAnalyzer::SetBreakpoint(double time)
{
    SCircuitState* ckt = mState;
    int32_t count = ckt->breakpointCount;
    double* list = ckt->breakpoints;
    int32_t later = 0;
    while (later < count && list[later] <= time)
        ++later;

    int32_t insertAt = -1;
    if (later < count) {
        if (list[later] - time <= ckt->minBreakpointGap) {
            list[later] = time;
            return;
        }
        // Before the first breakpoint there is nothing to merge with: the
        // time goes in at the front.
        if (later > 0 && time - list[later - 1] <= ckt->minBreakpointGap)
            return;
        insertAt = later;
    } else {
        if (count > 0 && time - list[count - 1] <= ckt->minBreakpointGap)
            return;
        insertAt = count;
    }

    double* grown = nullptr;
    AllocDoubles(grown, count + 1);
    for (int32_t i = 0; i < insertAt; ++i)
        grown[i] = list[i];
    grown[insertAt] = time;
    for (int32_t i = insertAt; i < count; ++i)
        grown[i + 1] = list[i];
    FreeAndNull(ckt->breakpoints);
    ckt->breakpoints = grown;
    ckt->breakpointCount = count + 1;
}

void CircuitAnalyzer::ClearBreakpoint()
{
    SCircuitState* ckt = mState;
    if (ckt->breakpointCount > 2) {
        double* shrunk = nullptr;
        AllocDoubles(shrunk, ckt->breakpointCount - 1);
        for (int32_t i = 1; i < ckt->breakpointCount; ++i)
            shrunk[i - 1] = ckt->breakpoints[i];
        FreeAndNull(ckt->breakpoints);
        ckt->breakpoints = shrunk;
        ckt->breakpointCount -= 1;
    } else if (ckt->breakpointCount == 2) {
        ckt->breakpoints[0] = ckt->breakpoints[1];
        ckt->breakpoints[1] = ckt->finalTime;
    }
}

void CircuitAnalyzer::ComputeIntegrationCoefficients()
{
    SCircuitState* ckt = mState;
    double* ag = ckt->integrationCoefficients;
    double h = ckt->delta;
    if (ckt->integrationMethod == kTrapezoidal) {
        if (ckt->order == 1) {
            ag[0] = 1 / h;
            ag[1] = -1 / h;
        } else if (ckt->order == 2) {
            ag[0] = 1 / h / 0.5;
            ag[1] = 1;
        }
        return;
    }
    if (ckt->integrationMethod != kGear || ckt->order < 1 || ckt->order > 6)
        return;

    int k = ckt->order;
    double matrix[7][7] = {};
    double rhs[7] = {};
    for (int i = 0; i <= k; ++i)
        matrix[0][i] = 1;
    double back = 0;
    for (int i = 1; i <= k; ++i) {
        back += ckt->deltaOld[i - 1];
        double ratio = back / h;
        double power = 1;
        for (int j = 1; j <= k; ++j) {
            power *= ratio;
            matrix[j][i] = power;
        }
    }
    rhs[1] = -1 / h;

    // Gaussian elimination in the natural order: row 0's ones are the only
    // entries of column 0, and each later pivot is a positive power.
    for (int pivot = 0; pivot <= k; ++pivot) {
        for (int row = pivot + 1; row <= k; ++row) {
            double factor = matrix[row][pivot] / matrix[pivot][pivot];
            if (factor == 0)
                continue;
            for (int col = pivot; col <= k; ++col)
                matrix[row][col] -= factor * matrix[pivot][col];
            rhs[row] -= factor * rhs[pivot];
        }
    }
    for (int i = 0; i < 7; ++i)
        ag[i] = 0;
    for (int row = k; row >= 0; --row) {
        double sum = rhs[row];
        for (int col = row + 1; col <= k; ++col)
            sum -= matrix[row][col] * ag[col];
        ag[row] = sum / matrix[row][row];
    }
}

void CircuitAnalyzer::Integrate(double& conductance, double& current, double capacitance, int32_t q)
{
    SCircuitState* ckt = mState;
    const double* ag = ckt->integrationCoefficients;
    double* s0 = ckt->states[0];
    if (ckt->order > 1 && FormulaOf(q) == StateFormula::kBackwardEuler) {
        const double ag0 = 1 / ckt->delta;
        s0[q + 1] = ag0 * (s0[q] - ckt->states[1][q]);
        current = s0[q + 1] - ag0 * s0[q];
        conductance = ag0 * capacitance;
        return;
    }
    if (ckt->integrationMethod == kTrapezoidal) {
        if (ckt->order == 1)
            s0[q + 1] = ag[0] * s0[q] + ag[1] * ckt->states[1][q];
        else
            s0[q + 1] = -ag[1] * ckt->states[1][q + 1] + ag[0] * (s0[q] - ckt->states[1][q]);
    } else {
        double derivative = 0;
        for (int i = 0; i <= ckt->order; ++i)
            derivative += ag[i] * ckt->states[i][q];
        s0[q + 1] = derivative;
    }
    current = s0[q + 1] - ag[0] * s0[q];
    conductance = ag[0] * capacitance;
}

CircuitAnalyzer::StateFormula CircuitAnalyzer::FormulaOf(int32_t q) const
{
    if (q < 0 || static_cast<size_t>(q) >= mStateFormulas.size())
        return StateFormula::kTrapezoid;
    return mStateFormulas[static_cast<size_t>(q)];
}

// Which charge and flux states may swing. A swing needs a coil and a charge
// passing their energy to and fro round one loop; a loop runs within one
// block of the circuit's graph (its nodes joined by the models, a block
// being a largest part that no single node cuts in two), and a block meets
// the rest only at such cut nodes, through which no current can return: what
// lies outside a block never swings with what lies in it. So only the states
// of the blocks that hold a coil and another model with a charge are fitted
// for a swing (FitSwing); on a circuit without a coil none is, and the fit
// costs nothing. A model of more than two terminals joins each pair of them,
// as its currents may; a battery joins its two terminals into one node.
void CircuitAnalyzer::FindStatesThatMayRing()
{
    mMayRing.assign(static_cast<size_t>(mState->stateCount), 0);
    struct Edge {
        CircuitModel* model;
        int32_t a;
        int32_t b;
    };
    bool anyCoil = false;
    for (auto pos = mModels.GetHeadPosition(); pos && !anyCoil;)
        anyCoil = mModels.GetNext(pos)->StoresFlux();
    if (!anyCoil)
        return;

    std::vector<std::pair<CircuitModel*, std::vector<int32_t>>> parts;
    int32_t nodeCount = 1;
    for (auto pos = mModels.GetHeadPosition(); pos;) {
        CircuitModel* model = mModels.GetNext(pos);
        std::vector<int32_t> terminals;
        for (auto at = model->GetConnectors().GetHeadPosition(); at;) {
            const auto* connector = dynamic_cast<const CircuitModelConnector*>(model->GetConnectors().GetNext(at));
            if (connector != nullptr)
                terminals.push_back(connector->GetEquationNumber());
        }
        for (int32_t t : terminals)
            nodeCount = std::max(nodeCount, t + 1);
        parts.emplace_back(model, std::move(terminals));
    }
    // A battery holds its terminals a fixed voltage apart: to what swings
    // they are one node, and a loop closed only through it is none.
    std::vector<int32_t> joined(static_cast<size_t>(nodeCount));
    for (int32_t n = 0; n < nodeCount; ++n)
        joined[static_cast<size_t>(n)] = n;
    const auto nodeOf = [&](int32_t n) {
        while (joined[static_cast<size_t>(n)] != n)
            n = joined[static_cast<size_t>(n)] = joined[static_cast<size_t>(joined[static_cast<size_t>(n)])];
        return n;
    };
    for (const auto& [model, terminals] : parts) {
        if (model->HoldsVoltage() && terminals.size() == 2)
            joined[static_cast<size_t>(nodeOf(terminals[0]))] = nodeOf(terminals[1]);
    }
    std::vector<Edge> edges;
    for (const auto& [model, terminals] : parts) {
        if (model->HoldsVoltage())
            continue;
        for (size_t i = 0; i < terminals.size(); ++i) {
            for (size_t j = i + 1; j < terminals.size(); ++j) {
                const int32_t a = nodeOf(terminals[i]);
                const int32_t b = nodeOf(terminals[j]);
                if (a != b)
                    edges.push_back({model, a, b});
            }
        }
    }
    std::vector<std::vector<std::pair<int32_t, int32_t>>> around(static_cast<size_t>(nodeCount));
    for (size_t e = 0; e < edges.size(); ++e) {
        around[static_cast<size_t>(edges[e].a)].push_back({edges[e].b, static_cast<int32_t>(e)});
        around[static_cast<size_t>(edges[e].b)].push_back({edges[e].a, static_cast<int32_t>(e)});
    }
    // The blocks by depth-first search (Tarjan): a node whose subtree
    // reaches no higher than the node above it closes a block, the edges
    // taken since the edge into it.
    std::vector<int32_t> found(static_cast<size_t>(nodeCount), -1);
    std::vector<int32_t> low(static_cast<size_t>(nodeCount), 0);
    std::vector<int32_t> edgeStack;
    struct Visit {
        int32_t node;
        int32_t via; // the edge it was reached by, -1 at a root
        size_t next; // the next of its edges to follow
    };
    std::vector<Visit> path;
    std::vector<int32_t> entries;
    int32_t clock = 0;
    const auto markBlock = [&](int32_t closingEdge) {
        bool coil = false;
        bool charge = false;
        size_t first = edgeStack.size();
        while (first > 0 && edgeStack[first - 1] != closingEdge)
            --first;
        if (first > 0)
            --first;
        for (size_t k = first; k < edgeStack.size(); ++k) {
            CircuitModel* model = edges[static_cast<size_t>(edgeStack[k])].model;
            entries.clear();
            model->AppendChargeStates(&entries);
            if (model->StoresFlux())
                coil = true;
            else if (!entries.empty())
                charge = true;
        }
        if (coil && charge) {
            for (size_t k = first; k < edgeStack.size(); ++k) {
                entries.clear();
                edges[static_cast<size_t>(edgeStack[k])].model->AppendChargeStates(&entries);
                for (int32_t q : entries) {
                    if (q >= 0 && static_cast<size_t>(q) < mMayRing.size())
                        mMayRing[static_cast<size_t>(q)] = 1;
                }
            }
        }
        edgeStack.resize(first);
    };
    for (int32_t root = 0; root < nodeCount; ++root) {
        if (found[static_cast<size_t>(root)] >= 0)
            continue;
        found[static_cast<size_t>(root)] = low[static_cast<size_t>(root)] = clock++;
        path.push_back({root, -1, 0});
        while (!path.empty()) {
            Visit& here = path.back();
            const auto& links = around[static_cast<size_t>(here.node)];
            if (here.next < links.size()) {
                const auto [other, edge] = links[here.next++];
                if (edge == here.via)
                    continue;
                const size_t o = static_cast<size_t>(other);
                const size_t h = static_cast<size_t>(here.node);
                if (found[o] < 0) {
                    edgeStack.push_back(edge);
                    found[o] = low[o] = clock++;
                    path.push_back({other, edge, 0});
                } else if (found[o] < found[h]) {
                    edgeStack.push_back(edge);
                    low[h] = std::min(low[h], found[o]);
                }
                continue;
            }
            const Visit done = here;
            path.pop_back();
            if (path.empty())
                break;
            const size_t above = static_cast<size_t>(path.back().node);
            const size_t d = static_cast<size_t>(done.node);
            low[above] = std::min(low[above], low[d]);
            if (low[d] >= found[above])
                markBlock(done.via);
        }
    }
}

namespace {

// How fast the state at q was drawn towards where it is heading between
// the points `newer` and newer + 1: minus the change of its current over the
// change of its charge (1 / RC for a capacitor, R / L for a coil); 0 when
// the charge did not move.
double ApparentStiffness(const SCircuitState* ckt, int newer, int32_t q)
{
    const double chargeChange = ckt->states[newer][q] - ckt->states[newer + 1][q];
    if (chargeChange == 0)
        return 0;
    return -(ckt->states[newer][q + 1] - ckt->states[newer + 1][q + 1]) / chargeChange;
}

} // namespace

CircuitAnalyzer::StateFormula CircuitAnalyzer::ChooseStateFormula(int32_t q, StateRates* rates)
{
    const SCircuitState* ckt = mState;
    const double* s0 = ckt->states[0];
    const double* s1 = ckt->states[1];
    // A state that decays does so along a line in its charge and current:
    // its current is its stiffness times how far it is from where it is
    // heading, and the stiffness between its last two points is the one
    // between the two before (found by this choice at the last accepted
    // point, when it ran there). An oscillating state goes round an ellipse
    // instead, on which no three points are in line: at the turn of a swing
    // its charge stands still while its current changes, an apparent
    // stiffness that grows without bound from one step to the next. Such a
    // state is no stiff one, and keeps the trapezoid.
    const double stiffness = ApparentStiffness(ckt, 0, q);
    double& noted = mStiffnesses[static_cast<size_t>(q)];
    const double before = mStiffnessesNoted ? noted : ApparentStiffness(ckt, 1, q);
    noted = stiffness;
    const bool decaying =
        stiffness > 0 && before > 0 && std::fabs(stiffness - before) <= kRateSpread * MaxOf(stiffness, before);
    const bool mayRing = mMayRing[static_cast<size_t>(q)] != 0;
    if (!decaying) {
        if (mayRing)
            NoteSwing(q, rates);
        return StateFormula::kTrapezoid;
    }
    if (mayRing)
        mSwings[static_cast<size_t>(q)] = Swing{};
    // Moving: both its mean current over the step and the change of its
    // current exceed the error test's tolerance for it. A current that only
    // swings about a charge that stays put (a junction rung by the
    // trapezoid) is no movement.
    const double tol = ToleranceOf(ckt, q);
    const bool moving = std::fabs(s0[q] - s1[q]) > tol * ckt->delta && std::fabs(s0[q + 1] - s1[q + 1]) > tol;
    const bool damped = ckt->order > 1 && FormulaOf(q) == StateFormula::kBackwardEuler;
    if (moving && !damped) {
        rates->stiffness = MaxOf(rates->stiffness, stiffness);
        return StateFormula::kTrapezoid;
    }
    // Settled (or damped already: a state once damped stays damped while it
    // is stiff, since taken back to the trapezoid it would start from a
    // backward-Euler point), and the next step, at most twice this one,
    // would take it past where the trapezoid follows its decay.
    return stiffness * 2 * ckt->delta > kMaxStiffStep ? StateFormula::kBackwardEuler : StateFormula::kTrapezoid;
}

CircuitAnalyzer::StateRates CircuitAnalyzer::ChooseStateFormulas()
{
    // Each state's choice reads only its own present formula: they are
    // replaced in place.
    StateRates rates;
    for (int32_t q : mChargeStates) {
        if (q >= 0 && static_cast<size_t>(q) < mStateFormulas.size())
            mStateFormulas[static_cast<size_t>(q)] = ChooseStateFormula(q, &rates);
    }
    mStiffnessesNoted = true;
    return rates;
}

void CircuitAnalyzer::NoteSwing(int32_t q, StateRates* rates)
{
    const SCircuitState* ckt = mState;
    const double* s0 = ckt->states[0];
    const double* s1 = ckt->states[1];
    // A coil and a capacitor swing with the same root from one point to
    // the next, both its turn and its decay; a mixture of decays that the
    // fit takes for a swing moves its root as its parts die away at their
    // own pace.
    const Swing fit = FitSwing(q);
    const Swing previous = mSwings[static_cast<size_t>(q)];
    mSwings[static_cast<size_t>(q)] = fit;
    if (!(fit.turn > 0 && previous.turn > 0 && fit.SameRootAs(previous)))
        return;
    // The swing of its charge, from its current and the current's rate of
    // change. Below a fraction of the error test's relative tolerance for
    // the charge, or for the largest swing it made (a coil's flux swings
    // about nothing), it no longer needs resolving.
    const double w = fit.Rate();
    const double slope = (s0[q + 1] - s1[q + 1]) / ckt->deltaOld[0];
    const double swing = std::sqrt(s0[q + 1] * s0[q + 1] + slope * slope / (w * w)) / w;
    double& largest = mLargestSwings[static_cast<size_t>(q)];
    largest = MaxOf(largest, swing);
    const double charge = MaxOf(MaxOf(std::fabs(s0[q]), std::fabs(s1[q])), ckt->chargeTol);
    if (swing > kSwingFloor * ckt->relTol * MaxOf(charge, largest))
        rates->swing = MaxOf(rates->swing, w);
}

double CircuitAnalyzer::Swing::Rate() const { return std::sqrt(turn * turn + decay * decay); }

// Compared as squares: no root is drawn for a swing that is not held.
bool CircuitAnalyzer::Swing::SameRootAs(const Swing& other) const
{
    const double decayApart = decay - other.decay;
    const double turnApart = turn - other.turn;
    const double rateSquared =
        MaxOf(turn * turn + decay * decay, other.turn * other.turn + other.decay * other.decay);
    return decayApart * decayApart + turnApart * turnApart <= kSwingSpread * kSwingSpread * rateSquared;
}

CircuitAnalyzer::Swing CircuitAnalyzer::FitSwing(int32_t q) const
{
    const SCircuitState* ckt = mState;
    if (LastStateVector(ckt) < 3)
        return {};
    // The state's last four points fitted to the motion of a coil and a
    // capacitor, i' = -2a i - w0^2 (q - end): over each of the last three
    // steps, the mean rate of change of the current (its change over the
    // step) against the mean current (the charge's change over the step)
    // and the mean charge (the trapezoid's, the mean of the two ends). The
    // differences of consecutive steps leave out where the charge is
    // heading. A state that decays by itself lies on one line of charge and
    // current, and fits no such motion.
    double meanSlope[3];
    double meanCurrent[3];
    for (int k = 0; k < 3; ++k) {
        const double h = ckt->deltaOld[k];
        if (h <= 0)
            return {};
        meanSlope[k] = (ckt->states[k][q + 1] - ckt->states[k + 1][q + 1]) / h;
        meanCurrent[k] = (ckt->states[k][q] - ckt->states[k + 1][q]) / h;
    }
    const double currentStep[2] = {meanCurrent[0] - meanCurrent[1], meanCurrent[1] - meanCurrent[2]};
    const double chargeStep[2] = {0.5 * (ckt->states[0][q] - ckt->states[2][q]),
                                  0.5 * (ckt->states[1][q] - ckt->states[3][q])};
    const double slopeStep[2] = {meanSlope[0] - meanSlope[1], meanSlope[1] - meanSlope[2]};
    const double left = currentStep[0] * chargeStep[1];
    const double right = currentStep[1] * chargeStep[0];
    const double det = left - right;
    if (!(std::fabs(det) > 1e-6 * (std::fabs(left) + std::fabs(right))))
        return {};
    const double twiceDamping = (-slopeStep[0] * chargeStep[1] + slopeStep[1] * chargeStep[0]) / det;
    const double w0Squared = (-currentStep[0] * slopeStep[1] + currentStep[1] * slopeStep[0]) / det;
    // It swings where the roots of s^2 + 2a s + w0^2 are a complex pair,
    // and the swing dies away: a circuit of passive parts never makes a
    // swing grow, and what the fit finds growing is a mixture of decays.
    const double swingSquared = w0Squared - 0.25 * twiceDamping * twiceDamping;
    if (!(swingSquared > 0 && twiceDamping > 0))
        return {};
    const double turn = std::sqrt(swingSquared);
    if (turn * ckt->deltaOld[0] >= kMaxSwingTurn)
        return {};
    return {0.5 * twiceDamping, turn};
}

void CircuitAnalyzer::TruncationError(int32_t q, double& step)
{
    SCircuitState* ckt = mState;
    const double tol = ToleranceOf(ckt, q);
    // The error of the formula the state took this step: the step's order,
    // or backward Euler.
    const int order = ckt->order > 1 && FormulaOf(q) == StateFormula::kBackwardEuler ? 1 : ckt->order;
    double diff[8];
    double dt[8];
    for (int i = 0; i <= order + 1; ++i)
        diff[i] = ckt->states[i][q];
    for (int i = 0; i <= order; ++i)
        dt[i] = ckt->deltaOld[i];
    int j = order;
    for (;;) {
        for (int i = 0; i <= j; ++i)
            diff[i] = (diff[i] - diff[i + 1]) / dt[i];
        if (--j < 0)
            break;
        for (int i = 0; i <= j; ++i)
            dt[i] = dt[i + 1] + ckt->deltaOld[i];
    }

    double factor = 0;
    if (ckt->integrationMethod == kTrapezoidal)
        factor = order >= 1 && order <= 2 ? kTrapezoidalErrorFactor[order - 1] : 0;
    else
        factor = order >= 1 && order <= 6 ? kGearErrorFactor[order - 1] : 0;

    double limit = ckt->truncationTol * tol / MaxOf(ckt->absTol, factor * std::fabs(diff[0]));
    if (order == 2)
        limit = std::sqrt(limit);
    else if (order > 2)
        limit = std::exp(std::log(limit) / order);
    step = MinOf(step, limit);
}
