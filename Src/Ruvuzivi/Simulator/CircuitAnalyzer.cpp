// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Simulator/CircuitAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Ruvuzivi/Simulator/CircuitNodeVisitors.h"
#include "Ruvuzivi/Spice/SMPmatrix.h"
#include "Visual/Base/EDirector.h"
#include "Visual/Base/VisualClock.h"

namespace {

// Collects the nodes of a network in key order.
class NodeCollector : public EIterator<ENetWorkNode*> {
public:
    void Visit(ENetWorkNode* node) override { nodes.push_back(static_cast<CircuitNode*>(node)); }
    std::vector<CircuitNode*> nodes;
};

} // namespace

CircuitAnalyzer::CircuitAnalyzer(EDirector* owner) : EIdler(owner) { AllocateCircuitState(); }

CircuitAnalyzer::~CircuitAnalyzer()
{
    mBusy = true; // nothing below may start a rebuild
    Stop();
    // Models and items still attached would keep pointing at a deleted
    // analyzer; detaching also lets models take their own nodes out.
    while (!mModels.IsEmpty()) {
        CircuitModel* model = mModels.GetHead();
        model->DetachFromAnalyzer();
        if (!mModels.IsEmpty() && mModels.GetHead() == model) {
            mModels.RemoveHead();
            model->mListPosition = nullptr;
        }
    }
    while (!mAutomatedItems.IsEmpty()) {
        CircuitAutomatedItem* item = mAutomatedItems.GetHead();
        item->DetachFromAnalyzer();
        if (!mAutomatedItems.IsEmpty() && mAutomatedItems.GetHead() == item) {
            mAutomatedItems.RemoveHead();
            item->mAnalyzer = nullptr;
        }
    }
    FreeCircuitState();
    mChangedNodes.RemoveAll();
    // The nodes still in the network are deleted with it; they must not
    // call back into the analyzer on the way.
    NodeCollector collector;
    mNodes.ForEachNode(collector, nullptr);
    for (CircuitNode* node : collector.nodes) {
        node->mAnalyzer = nullptr;
        node->mChanged = 0;
        node->mChangedPosition = nullptr;
    }
    mNodes.DeleteAllNodes();
}

// ---------------------------------------------------------------------------
// Rebuild and tick

void CircuitAnalyzer::Rebuild()
{
    // Asked from inside a rebuild or tick (the owner's solution handler, a
    // model's accept): the running one sees the flag and starts over.
    if (mBusy)
        return;
    mBusy = true;
    for (int pass = 0; mRebuildNeeded; ++pass) {
        if (pass >= kMaxRebuildPasses) {
            // The circuit keeps changing on every solution: go on at the next
            // tick (which finishes at once and rebuilds) so the program stays
            // responsive.
            Start(kTickInterval, IdleTickCount());
            break;
        }
        if (RebuildPass())
            break;
    }
    mBusy = false;
}

bool CircuitAnalyzer::RebuildPass()
{
    Stop();
    ForgetSteadyState();
    TickAutomatedItems();
    CheckGrounds();
    if (mState->equationCount < 2) {
        mRebuildNeeded = 0;
        mSolutionValid = false;
        return true;
    }
    SetDefaultOptions();
    mState->delta = 0;
    mState->time = 0;
    Unsetup();
    Setup();
    mState->wallClockSeconds = GetSecondsNow();
    int32_t result = Analyse();

    mRebuildNeeded = 0;
    mSolutionValid = result == kAnalysisOk;
    if (mSolutionValid) {
        UpdateNodeValues();
        AcceptTimePoint();
    }
    if (!mRebuildNeeded && mSolutionValid)
        SendSolution();
    if (mRebuildNeeded)
        return false;
    // Also after a failed analysis: a transient circuit may get on at a later
    // tick, and a later change of the circuit rebuilds anyway.
    Start(kTickInterval, IdleTickCount());
    if (mSolutionValid)
        ++mSolutionCount;
    return true;
}

int32_t CircuitAnalyzer::Analyse()
{
    // The analysis clears the node values first; when it reaches no
    // solution the last good values are put back.
    NodeCollector collector;
    mNodes.ForEachNode(collector, nullptr);
    std::vector<double> values;
    values.reserve(collector.nodes.size());
    for (CircuitNode* node : collector.nodes)
        values.push_back(node->GetValue());

    int32_t result = HasReactiveModels() ? StartTransient() : OperatingPoint();
    mLastAnalysisResult = result;
    if (result != kAnalysisOk) {
        for (size_t i = 0; i < collector.nodes.size(); ++i)
            collector.nodes[i]->SetValue(values[i]);
    }
    return result;
}

int16_t CircuitAnalyzer::Tick()
{
    if (mBusy)
        return 0; // an engine update inside our own rebuild ran the idle list
    mBusy = true;
    if (!mRebuildNeeded) {
        TickAutomatedItems();
        if (!mRebuildNeeded) {
            mState->wallClockSeconds = GetSecondsNow();
            bool solved = mSolutionValid;
            if (HasReactiveModels() && mSteady) {
                // At rest, and nothing has changed since (a change forgets
                // the steady state): stepping would only repeat the
                // solution the nodes hold. That solution holds at every
                // later time, so simulated time still follows the wall
                // clock, as it does while stepping.
                const double target = mState->wallClockSeconds - mTransientStart;
                if (mState->time < target)
                    mState->time = target;
                ++mSteadyTicks;
            } else if (HasReactiveModels()) {
                double target = mState->wallClockSeconds - mTransientStart;
                int32_t result = RunTransientTo(target);
                mLastAnalysisResult = result;
                solved = result == kAnalysisOk;
                if (solved) {
                    UpdateNodeValues();
                    mSolutionValid = true;
                    NoteWhetherSettled(target);
                } else {
                    ForgetSteadyState();
                }
            }
            // Without reactive models the solution of the last rebuild stands.
            if (solved) {
                AcceptTimePoint();
                if (!mRebuildNeeded)
                    SendSolution();
                if (!mRebuildNeeded)
                    ++mSolutionCount;
            }
        }
    }
    mBusy = false;
    RequestRedraw();
    return mRebuildNeeded;
}

void CircuitAnalyzer::Finished() { Rebuild(); }

namespace {
// Ticks in a row that must find every state still before the solution is
// held: a single one could be a moment a charge turns (a current passing
// through zero) rather than rest.
constexpr int32_t kSteadyTicksToSettle = 2;
} // namespace

void CircuitAnalyzer::SetSteadyTicksSkipped(bool skipped)
{
    mSkipSteadyTicks = skipped;
    ForgetSteadyState();
}

void CircuitAnalyzer::NoteWhetherSettled(double target)
{
    // A tick that gave up short of its target (its work bound reached) is
    // still catching up; so is any state still moving.
    if (!mSkipSteadyTicks || !Reached(target) || !ChargesAreStill()) {
        ForgetSteadyState();
        return;
    }
    if (++mStillTicks >= kSteadyTicksToSettle)
        mSteady = true;
}

bool CircuitAnalyzer::ChargesAreStill() const
{
    // Each charge or flux entry is followed by its current, its rate of
    // change. A capacitor still charging, however slowly, or a coil whose
    // current still changes carries one above what the solver resolves of
    // a current; at rest only the iteration's noise is left of it, far
    // below (the node values themselves keep moving by that noise from
    // tick to tick while stepped, within the solver's tolerances, so they
    // cannot tell rest from a slow charge).
    const SCircuitState* s = mState;
    if (!s->states[0])
        return mChargeStates.empty();
    for (int32_t q : mChargeStates) {
        if (q < 0 || q + 1 >= s->stateCount)
            return false;
        if (!(std::fabs(s->states[0][q + 1]) <= kSolverCurrentTolerance))
            return false;
    }
    return true;
}

void CircuitAnalyzer::SendSolution()
{
    if (mOwner)
        mOwner->Command(kSolutionReady, reinterpret_cast<intptr_t>(mState));
}

void CircuitAnalyzer::TickAutomatedItems()
{
    if (!mAutomatedItemsEnabled || mAutomatedItems.IsEmpty())
        return;
    // An item's run may detach (or delete) items, so the walk goes over a
    // copy and skips those that have left.
    std::vector<CircuitAutomatedItem*> items;
    items.reserve(static_cast<size_t>(mAutomatedItems.GetCount()));
    for (auto pos = mAutomatedItems.GetHeadPosition(); pos;)
        items.push_back(mAutomatedItems.GetNext(pos));
    for (CircuitAutomatedItem* item : items) {
        if (mAutomatedItems.Find(item))
            item->Tick(mSolutionCount);
    }
}

void CircuitAnalyzer::AcceptTimePoint()
{
    // A model that breaks detaches itself (the walk has already moved past
    // it) and raises the flag, which ends the pass.
    for (auto pos = mModels.GetHeadPosition(); pos;) {
        CircuitModel* model = mModels.GetNext(pos);
        model->Accept(mState);
        if (mRebuildNeeded)
            break;
    }
}

void CircuitAnalyzer::UpdateNodeValues()
{
    UpdateNodeValueIterator update(mState->solution);
    mNodes.ForEachNode(update, nullptr);
}

// ---------------------------------------------------------------------------
// Models and automated items

void CircuitAnalyzer::AddModel(CircuitModel* model)
{
    model->mListPosition = mModels.AddHead(model);
    if (model->IsReactive())
        ++mReactiveCount;
    SetRebuildNeeded();
}

void CircuitAnalyzer::RemoveModel(CircuitModel* model)
{
    auto pos = model->mListPosition ? model->mListPosition : mModels.Find(model);
    model->mListPosition = nullptr;
    if (pos) {
        mModels.RemoveAt(pos);
        if (model->IsReactive())
            --mReactiveCount;
    }
    SetRebuildNeeded();
}

uint32_t CircuitAnalyzer::AddAutomatedItem(CircuitAutomatedItem* item)
{
    mAutomatedItems.AddHead(item);
    return mSolutionCount;
}

void CircuitAnalyzer::RemoveAutomatedItem(CircuitAutomatedItem* item)
{
    auto pos = mAutomatedItems.Find(item);
    if (pos)
        mAutomatedItems.RemoveAt(pos);
}

// ---------------------------------------------------------------------------
// Nodes and equation numbers

void CircuitAnalyzer::AddNode(CircuitNode* node)
{
    node->SetKey(0, mNextNodeId);
    ++mNextNodeId;
    mNodes.AddNode(node);
    if (node->IsChanged())
        AddChangedNode(node);
}

void CircuitAnalyzer::RemoveNode(CircuitNode* node)
{
    if (node->IsChanged())
        RemoveChangedNode(node);
    if (!node->IsGround())
        SetRebuildNeeded();
    void* oldKey = node->GetKey();
    mNodes.RemoveNode(node);
    CompactNodeNumbers(oldKey);
    node->SetKey(0, 0);
}

void CircuitAnalyzer::AddChangedNode(CircuitNode* node)
{
    node->mChangedPosition = mChangedNodes.AddTail(node);
    SetRebuildNeeded();
}

void CircuitAnalyzer::RemoveChangedNode(CircuitNode* node)
{
    auto pos = node->mChangedPosition ? node->mChangedPosition : mChangedNodes.Find(node);
    node->mChangedPosition = nullptr;
    if (pos)
        mChangedNodes.RemoveAt(pos);
}

void CircuitAnalyzer::AssignEquationNumber(CircuitNode* node)
{
    void* oldKey = node->GetKey();
    node->SetKey(mState->equationCount, 0);
    ++mState->equationCount;
    CompactNodeNumbers(oldKey);
}

void CircuitAnalyzer::ReleaseEquationNumber(CircuitNode* node)
{
    void* oldKey = node->GetKey();
    node->SetKey(0, mNextNodeId);
    ++mNextNodeId;
    CompactNodeNumbers(oldKey);
}

void CircuitAnalyzer::CompactNodeNumbers(void* freedKey)
{
    int32_t equation = NodeKeyEquation(freedKey);
    int32_t id = NodeKeyId(freedKey);
    void* highest;
    if (equation == 0) {
        --mNextNodeId;
        if (mNextNodeId <= 0) {
            mNextNodeId = 0;
            return;
        }
        highest = MakeNodeKey(0, mNextNodeId);
    } else {
        --mState->equationCount;
        if (mState->equationCount <= 1) {
            mState->equationCount = 1;
            return;
        }
        highest = MakeNodeKey(mState->equationCount, 0);
    }
    if (highest == freedKey)
        return;
    if (auto* node = static_cast<CircuitNode*>(mNodes.FindNode(highest)))
        node->SetKey(equation, equation == 0 ? id : 0);
}

void CircuitAnalyzer::CheckGrounds()
{
    while (!mChangedNodes.IsEmpty()) {
        CircuitNode* node = mChangedNodes.GetHead();
        if (!node->CheckGround(true))
            node->MakeGround();
        // The walk unmarks every node it visits, the start node included;
        // this only guards the loop against a node it could not walk.
        if (!mChangedNodes.IsEmpty() && mChangedNodes.GetHead() == node)
            node->ClearChanged();
    }
}

// ---------------------------------------------------------------------------
// The circuit record, the matrix and the vectors

void CircuitAnalyzer::AllocateCircuitState()
{
    // The record's own initial values are the start values (one equation,
    // the ground; unit steps and source factor; far final time).
    mState = new SCircuitState{};
    SetDefaultOptions();
}

void CircuitAnalyzer::FreeCircuitState()
{
    if (!mState)
        return;
    for (double*& vector : mState->states)
        FreeAndNull(vector);
    FreeMatrix();
    FreeAndNull(mState->breakpoints);
    delete mState;
    mState = nullptr;
}

void CircuitAnalyzer::SetDefaultOptions()
{
    SCircuitState* s = mState;
    s->gmin = 1e-12;
    s->absTol = kSolverCurrentTolerance;
    s->relTol = 0.01;
    s->chargeTol = 1e-14;
    s->voltTol = kSolverVoltageTolerance;
    s->truncationTol = 7;
    s->bypass = 1;
    // A time point whose iteration has not converged in 15 loads is taken
    // again shorter (from a step that short, the last point is a close
    // guess). The first step of a grid of diodes switching on from rest
    // takes 11 to 14 loads, and cut at 10 it cost the small grids several
    // steps more; the iterations that run on past 15 in larger grids (to
    // 29, 35 or 87 loads, or to 100 without converging) cost more loads
    // than the cut and the shorter steps after it.
    s->transientIterationLimit = 15;
    s->operatingPointIterationLimit = 50;
    // Second-order steps are trapezoidal, with every stiff state damped on
    // its own (Transient.cpp): second-order Gear rings about where a stiff
    // state is heading once a step is longer than half its time constant,
    // and a capacitor charged through a bulb overshot its battery.
    s->integrationMethod = kTrapezoidal;
    s->maxOrder = 2;
    s->pivotAbsTol = 1e-13;
    s->pivotRelTol = 1e-3;
    s->temperature = 300.15;
    s->nominalTemperature = 300.15;
    s->thermalVoltage = s->temperature * kBoltzmannOverCharge;
    s->troubleNode = 0;
    s->troubleElement = nullptr;
    s->minBreakpointGap = s->maxStep * 5e-5;
    s->minStep = s->maxStep * 1e-9;
    s->startTarget = 2 * s->minBreakpointGap;
}

void CircuitAnalyzer::Setup()
{
    SCircuitState* s = mState;
    s->stateCount = 0;
    if (s->setUp & kSetUpDone)
        return;
    CreateMatrix();
    for (auto pos = mModels.GetHeadPosition(); pos;)
        mModels.GetNext(pos)->Setup(s->matrix, &s->stateCount);
    int32_t vectors = std::min(s->maxOrder + 2, kStateVectorCount);
    for (int32_t i = 0; i < vectors; ++i) {
        FreeAndNull(s->states[i]);
        AllocDoubles(s->states[i], s->stateCount);
    }
    if (s->solverState & kSolverUninitialised)
        ReinitVectors();
    s->setUp |= kSetUpDone;
}

void CircuitAnalyzer::Unsetup()
{
    SCircuitState* s = mState;
    if (!(s->setUp & kSetUpDone))
        return;
    for (double*& vector : s->states)
        FreeAndNull(vector);
    FreeMatrix();
    s->setUp &= ~kSetUpDone;
}

void CircuitAnalyzer::CreateMatrix()
{
    mState->solverState = kSolverUninitialised;
    SMPnewMatrix(&mState->matrix);
}

void CircuitAnalyzer::FreeMatrix()
{
    if (mState->matrix) {
        SMPdestroy(mState->matrix);
        mState->matrix = nullptr;
    }
    FreeAndNull(mState->solution);
    FreeAndNull(mState->previousSolution);
    FreeAndNull(mState->spareSolution);
}

void CircuitAnalyzer::ReinitVectors()
{
    SCircuitState* s = mState;
    FreeAndNull(s->solution);
    FreeAndNull(s->previousSolution);
    FreeAndNull(s->spareSolution);
    AllocDoubles(s->solution, s->equationCount);
    AllocDoubles(s->previousSolution, s->equationCount);
    AllocDoubles(s->spareSolution, s->equationCount);
    s->solverState = kSolverVectorsReady;
}

void CircuitAnalyzer::SetInitialConditions()
{
    SCircuitState* s = mState;
    std::fill(s->solution, s->solution + s->equationCount, 0.0);
    SetNodeInitialConditionsIterator clear(s);
    mNodes.ForEachNode(clear, nullptr);
    if (s->mode & kModeUseInitialConditions) {
        for (auto pos = mModels.GetHeadPosition(); pos;)
            mModels.GetNext(pos)->SetInitialConditions(s);
    }
}

void CircuitAnalyzer::Load()
{
    SCircuitState* s = mState;
    std::fill(s->solution, s->solution + s->equationCount, 0.0);
    SMPclear(s->matrix);
    for (auto pos = mModels.GetHeadPosition(); pos;)
        mModels.GetNext(pos)->Load(s);
}

void CircuitAnalyzer::Truncate(double& step) { step = MinOf(2 * step, TruncationLimit()); }

double CircuitAnalyzer::TruncationLimit()
{
    double candidate = 1e10;
    for (auto pos = mModels.GetHeadPosition(); pos;)
        mModels.GetNext(pos)->Truncate(&candidate);
    return candidate;
}
