// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The live circuit simulator of the lab board. Device models attach to it;
// it keeps the equation nodes, builds the modified-nodal equations through
// device loading into a sparse matrix and solves them: at once when the
// owner asks for a rebuild, then every 4 engine ticks as an idler. After
// each solution every model accepts it (overloaded parts break here) and the
// owner receives kSolutionReady with the SCircuitState pointer.
//
// Circuits with reactive models are simulated in time (StartTransient,
// RunTransientTo: simulated time follows the wall clock since the rebuild);
// all others are solved by their DC operating point. A transient that has
// come to rest (every charge and flux still, tick after tick) is a DC
// steady state: until the circuit changes, the ticks deliver its solution
// again without stepping.
#include <cstdint>
#include <vector>

#include "Foundation/ENetWork.h"
#include "Foundation/XList.h"
#include "Ruvuzivi/Simulator/CircuitAutomatedItem.h"
#include "Ruvuzivi/Simulator/CircuitMath.h"
#include "Ruvuzivi/Simulator/CircuitModel.h"
#include "Ruvuzivi/Simulator/CircuitNode.h"
#include "Ruvuzivi/Simulator/SCircuitState.h"
#include "Visual/Base/EIdler.h"

class EDirector;

class CircuitAnalyzer : public EIdler {
public:
    // How many times one Rebuild call starts over because models broke or
    // the owner changed the circuit while handling the solution; past it the
    // rest waits for the next tick.
    static constexpr int kMaxRebuildPasses = 32;
    // The idle interval in ticks.
    static constexpr int32_t kTickInterval = 4;

    explicit CircuitAnalyzer(EDirector* owner);
    // Detaches the models and automated items still attached, then frees the
    // record and deletes the nodes still in the network.
    ~CircuitAnalyzer() override;

    // Idle slot: a solution every 4 ticks; returns non-zero (finished) when a
    // rebuild is pending, after which Finished rebuilds.
    int16_t Tick() override;
    void Finished() override;

    // When a rebuild is pending: rebuild, solve, deliver. A call made while
    // a rebuild or tick is running is left to the running one.
    void Rebuild();

    // Every change of the circuit comes through here: a settled transient
    // is settled no longer.
    void SetRebuildNeeded()
    {
        mRebuildNeeded = 1;
        ForgetSteadyState();
    }
    bool IsRebuildNeeded() const { return mRebuildNeeded != 0; }
    bool HasReactiveModels() const { return mReactiveCount > 0; }
    // Whether the node values hold a solution that was reached (false after
    // an analysis that did not converge or met a singular matrix, until the
    // next one that succeeds).
    bool HasSolution() const { return mSolutionValid; }

    void AddModel(CircuitModel* model);
    void RemoveModel(CircuitModel* model);
    // Returns the present solution count.
    uint32_t AddAutomatedItem(CircuitAutomatedItem* item);
    void RemoveAutomatedItem(CircuitAutomatedItem* item);
    void SetAutomatedItemsEnabled(bool enabled) { mAutomatedItemsEnabled = enabled ? 1 : 0; }

    // Node bookkeeping.
    void AddNode(CircuitNode* node);
    void RemoveNode(CircuitNode* node);
    void AddChangedNode(CircuitNode* node);
    void RemoveChangedNode(CircuitNode* node);
    void AssignEquationNumber(CircuitNode* node);
    void ReleaseEquationNumber(CircuitNode* node);
    void CompactNodeNumbers(void* freedKey);
    void CheckGrounds();

    // Numeric services for the models.
    // PN-junction limiting: the voltage to use; *limited 1 when it changed.
    static double LimitJunctionVoltage(double newVoltage, double oldVoltage, double thermalVoltage,
                                       double criticalVoltage, int32_t* limited);
    // FET gate-voltage limiting.
    static double LimitFetVoltage(double newVoltage, double oldVoltage, double threshold);
    // Integrates the charge or flux state at q (models call it in Load).
    void Integrate(double& conductance, double& current, double capacitance, int32_t q);
    // Lowers the step to what the state at q allows (models call it in
    // Truncate), by the error of the formula the state took this step.
    void TruncationError(int32_t q, double& step);
    // A model whose law bends within the step just solved (a junction
    // turning off) asks for this: the step after it starts again at the
    // first order, as from a breakpoint, since the points before the bend
    // are no guide past it.
    void RestartOrderAfterStep() { mRestartOrder = true; }
    // Whether the step after the present one was asked to start again at
    // the first order.
    bool IsOrderRestartAsked() const { return mRestartOrder; }
    // Whether the state entry at q is fitted for a swing in this
    // transient: its model shares a loop with a coil and a charge.
    bool MayRing(int32_t q) const
    {
        return q >= 0 && static_cast<size_t>(q) < mMayRing.size() && mMayRing[static_cast<size_t>(q)] != 0;
    }

    // Analysis steps. Those returning int32_t give kAnalysisOk when a
    // solution was reached, else why not (kAnalysisNoConvergence,
    // kAnalysisSingular, kAnalysisNoMemory).
    int32_t OperatingPoint();
    // Iterates until two solutions agree, at most `iterationLimit` loads.
    int32_t NewtonIterate(int32_t iterationLimit);
    // 1 when the latest solution has not converged, else 0.
    int32_t ConvergenceTest();
    int32_t StartTransient();
    int32_t RunTransientTo(double target);
    void SetBreakpoint(double time);
    void ClearBreakpoint();
    void ComputeIntegrationCoefficients();
    // The smaller of 2 x step and what every model's Truncate allows.
    void Truncate(double& step);
    // What every model's Truncate allows, from 1e10 down, without the
    // twofold bound.
    double TruncationLimit();
    void SetInitialConditions();
    void Load();

    void TickAutomatedItems();
    void SetDefaultOptions();
    void Setup();
    void Unsetup();
    void CreateMatrix();
    void FreeMatrix();
    void ReinitVectors();
    void UpdateNodeValues();
    void AcceptTimePoint();

    SCircuitState* GetCircuitState() const { return mState; }
    ENetWork& GetNodes() { return mNodes; }
    const XList<CircuitModel*>& GetModels() const { return mModels; }
    int32_t GetNextNodeId() const { return mNextNodeId; }
    uint32_t GetSolutionCount() const { return mSolutionCount; }
    int32_t GetReactiveCount() const { return mReactiveCount; }
    double GetTransientStart() const { return mTransientStart; }
    // Transient time points accepted since the analyzer was made, the
    // first step of every start included: the work the step control did.
    uint64_t GetAcceptedTimePoints() const { return mAcceptedTimePoints; }
    // The result of the last analysis step that ran (kAnalysisOk or a failure).
    int32_t GetLastAnalysisResult() const { return mLastAnalysisResult; }
    // Whether the transient has come to rest: the ticks deliver the last
    // solution again instead of stepping, until the circuit changes.
    bool IsSteady() const { return mSteady; }
    // Ticks that delivered the steady solution without stepping, since the
    // analyzer was made.
    uint64_t GetSteadyTicks() const { return mSteadyTicks; }
    // On by default. Off, every tick steps as long as the circuit has
    // reactive models (what the benchmarks and tests compare against).
    void SetSteadyTicksSkipped(bool skipped);

protected:
    int16_t mRebuildNeeded = 1;
    int16_t mFirstStep = 0;
    int16_t mAutomatedItemsEnabled = 1;
    SCircuitState* mState = nullptr;
    int32_t mNextNodeId = 0;
    int32_t mReactiveCount = 0;
    uint32_t mSolutionCount = 0;
    uint64_t mAcceptedTimePoints = 0;
    double mTransientStart = 0;
    XList<CircuitModel*> mModels;
    ENetWork mNodes;
    XList<CircuitNode*> mChangedNodes;
    XList<CircuitAutomatedItem*> mAutomatedItems;

private:
    void AllocateCircuitState();
    void FreeCircuitState();
    // One pass of Rebuild; false when it must start over.
    bool RebuildPass();
    // The analysis of a rebuild, with the node values put back when it fails.
    int32_t Analyse();
    void SetInitMode(int32_t initBits);
    void SendSolution();
    // After a tick that stepped to `target`: counts the ticks in a row that
    // reached it with every charge and flux state still, and holds the
    // solution once there are kSteadyTicksToSettle of them.
    void NoteWhetherSettled(double target);
    // Whether every charge and flux state's current (its rate of change)
    // is below what the solver resolves.
    bool ChargesAreStill() const;
    void ForgetSteadyState()
    {
        mSteady = false;
        mStillTicks = 0;
    }

    // The stepping of RunTransientTo, one named step each (Transient.cpp).
    struct TickWork;
    enum class StepEnd { kAccepted, kGaveUp };
    // The target a tick aims at, with the gap of a long pause skipped.
    double SkipPause(double target);
    bool Reached(double target) const;
    // The size and order of the next step, bounded by the breakpoints.
    void PlanStep();
    // The step history moves one point older for the step about to be taken.
    void BeginTimePoint();
    // Attempts the planned step until one is accepted or the tick gives up
    // (the iteration failing below the smallest step, or the tick's work
    // bound reached).
    StepEnd TakeStep(TickWork& work, int32_t* result);
    // Solves the step from startTime to startTime + delta.
    int32_t SolveStep(double startTime);
    // The iteration failed: the same step again, shorter, from startTime.
    void ShortenAfterFailedIteration(double startTime);
    // The error test (or the first step, which has none) passed; an
    // accepted step chooses each state's formula, the order and the size of
    // the next step from the error test's `limit`.
    void AcceptFirstStep();
    void AcceptStep(double limit);
    // The error test failed: the step again from startTime, `shorter` long.
    void RejectStep(double startTime, double shorter);
    // The order of the next step; returns the error test's limit for it.
    double ChooseOrder(double limit);
    // A tick that gave up returns to its last accepted point.
    void ReturnToLastAcceptedPoint(const TickWork& work);
    void FinishTimePoint(TickWork& work);

    // The step after an accepted one from the error test's limit there.
    double NextStep(double limit) const;

    // How each charge or flux state is integrated at a second-order step:
    // by the trapezoid as the step comes, or damped by backward Euler on its
    // own (where the trapezoid would ring about where it is heading).
    enum class StateFormula : uint8_t { kTrapezoid, kBackwardEuler };
    // The formula of the state at q for the present step.
    StateFormula FormulaOf(int32_t q) const;
    // The fastest rates (1 / seconds) the states met at an accepted step:
    // that of the stiffest state still decaying towards where it is heading,
    // which holds the next second-order step to kMaxStiffStep / stiffness,
    // and that of the fastest swinging state, which holds the next step to
    // kSwingStep / swing. 0 where no state had one.
    struct StateRates {
        double stiffness = 0;
        double swing = 0;
    };
    // After an accepted step, every state's formula for the next one.
    StateRates ChooseStateFormulas();
    // One state's formula for the next step; raises the rates to its own
    // and notes its swing.
    StateFormula ChooseStateFormula(int32_t q, StateRates* rates);
    // How a state swings: the root -decay + i turn of its motion (both
    // 1 / seconds); all 0 when it does not swing.
    struct Swing {
        double decay = 0;
        double turn = 0;
        // The undamped angular frequency, sqrt(turn^2 + decay^2).
        double Rate() const;
        // The two roots lie within kSwingSpread of the larger rate of each
        // other.
        bool SameRootAs(const Swing& other) const;
    };
    // The swing of the state at q, fitted over its last four points.
    Swing FitSwing(int32_t q) const;
    // A state that may swing and does not decay: its swing is fitted and
    // noted, and a swing that holds its root raises rates->swing to its own.
    void NoteSwing(int32_t q, StateRates* rates);
    // At every transient start: which states may swing (mMayRing), those
    // of the models that share a loop with a coil and a charge.
    void FindStatesThatMayRing();

    // The charge and flux state entries of the models (AppendChargeStates),
    // gathered at every transient start, and every state entry's formula.
    std::vector<int32_t> mChargeStates;
    std::vector<StateFormula> mStateFormulas;
    // Every state entry's swing (FitSwing) at the last accepted point and
    // the largest swing of its charge since the transient start (all sized
    // as mStateFormulas).
    std::vector<Swing> mSwings;
    std::vector<double> mLargestSwings;
    // Per state entry, 1 where its model lies in a loop with a coil and a
    // charge, the states whose swing is fitted (FitSwing).
    std::vector<uint8_t> mMayRing;
    // Every state entry's stiffness (minus the change of its current over
    // that of its charge) between the last two accepted points, as the
    // formula choice found it there; noted only when the choice ran at the
    // last accepted point.
    std::vector<double> mStiffnesses;
    bool mStiffnessesNoted = false;
    bool mBusy = false;
    bool mSolutionValid = false;
    bool mSkipSteadyTicks = true;
    // The transient is at rest: ticks deliver without stepping.
    bool mSteady = false;
    // Ticks in a row that stepped to their target with every state still.
    int32_t mStillTicks = 0;
    uint64_t mSteadyTicks = 0;
    // RestartOrderAfterStep was asked for.
    bool mRestartOrder = false;
    int32_t mLastAnalysisResult = kAnalysisOk;
};
