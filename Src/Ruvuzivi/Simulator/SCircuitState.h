// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The circuit record: what the analyzer and every device model read and
// write while the equations are loaded and solved. The owner of the analyzer
// receives a pointer to it with every solution-ready command.
#include <cstdint>

struct SMPmatrix;
class CircuitModel;

// The command the owner receives after every delivered solution; the
// parameter is the SCircuitState pointer.
inline constexpr int16_t kSolutionReady = 1001;

// Analysis mode bits (SCircuitState::mode).
inline constexpr int32_t kModeTransient = 0x1;
inline constexpr int32_t kModeTransientOp = 0x20;
inline constexpr int32_t kModeDcOp = 0x40;
inline constexpr int32_t kModeDcMask = 0x70;
inline constexpr int32_t kModeInitFloat = 0x100;
inline constexpr int32_t kModeInitJunction = 0x200;
inline constexpr int32_t kModeInitFix = 0x400;
inline constexpr int32_t kModeInitTransient = 0x1000;
inline constexpr int32_t kModeInitPredict = 0x2000;
inline constexpr int32_t kModeInitMask = 0x3F00;
inline constexpr int32_t kModeUseInitialConditions = 0x10000;

// Solver state bits (SCircuitState::solverState).
inline constexpr int32_t kSolverReorder = 0x1;
inline constexpr int32_t kSolverUninitialised = 0x4;
inline constexpr int32_t kSolverPreordered = 0x100;
// What ReinitVectors leaves.
inline constexpr int32_t kSolverVectorsReady = 0x211;

// Integration methods.
inline constexpr int32_t kTrapezoidal = 1;
inline constexpr int32_t kGear = 2;

// The setUp bit for "matrix, vectors and states exist".
inline constexpr int32_t kSetUpDone = 0x2;

// Number of state vectors the record has room for.
inline constexpr int kStateVectorCount = 8;

// The solver's absolute tolerances as every analysis starts with them
// (voltTol and absTol): a node voltage has converged when it moves by less
// than kSolverVoltageTolerance volts (and relTol of itself), a current by
// less than kSolverCurrentTolerance amperes. Nothing smaller is resolved.
inline constexpr double kSolverVoltageTolerance = 1e-6;
inline constexpr double kSolverCurrentTolerance = 1e-12;

struct SCircuitState {
    double* states[kStateVectorCount] = {};
    double wallClockSeconds = 0;
    double time = 0;
    double delta = 0;
    double deltaOld[7] = {};
    double temperature = 0;
    double nominalTemperature = 0;
    double thermalVoltage = 0;
    double integrationCoefficients[7] = {};
    int32_t order = 1;
    int32_t maxOrder = 2;
    int32_t integrationMethod = kGear;
    SMPmatrix* matrix = nullptr;
    int32_t solverState = 0;
    double* solution = nullptr;
    double* previousSolution = nullptr;
    double* spareSolution = nullptr;
    int32_t equationCount = 1;
    int32_t stateCount = 0;
    int32_t mode = 0;
    int32_t bypass = 1;
    int32_t transientIterationLimit = 15;
    int32_t operatingPointIterationLimit = 50;
    int32_t breakpointCount = 0;
    int32_t breakpointStep = 0;
    double savedDelta = 0;
    double minBreakpointGap = 0;
    double startTarget = 0;
    double* breakpoints = nullptr;
    double absTol = 0;
    double pivotAbsTol = 0;
    double pivotRelTol = 0;
    double relTol = 0;
    double chargeTol = 0;
    double voltTol = 0;
    double gmin = 0;
    double minStep = 0;
    double truncationTol = 0;
    double finalTime = 1e10;
    double step = 1;
    double maxStep = 1;
    double sourceFactor = 1;
    double diagonalGmin = 0;
    int32_t nonConvergenceCount = 0;
    int32_t setUp = 0;
    int32_t troubleNode = 0;
    CircuitModel* troubleElement = nullptr;
};

// Every state vector moves one place older; the oldest in use comes round
// as the present one, to be overwritten.
void RotateStatesForward(SCircuitState* state);

// Results of the analysis steps (NewtonIterate, OperatingPoint and the
// transient start and run): 0 when a solution was reached.
inline constexpr int32_t kAnalysisOk = 0;
// The iteration limit was reached without convergence, or the iterate
// stopped being a finite number.
inline constexpr int32_t kAnalysisNoConvergence = 1;
// The matrix layer's codes pass through: 8 out of memory, 102 singular.
inline constexpr int32_t kAnalysisNoMemory = 8;
inline constexpr int32_t kAnalysisSingular = 102;
