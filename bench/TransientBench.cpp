// SPDX-License-Identifier: GPL-3.0-or-later
// Simulating circuits in time at the lab's cadence: a rebuild, then one
// tick every 4 engine ticks (15 a second) for one second of circuit time.
// The networks are square grids of 100-ohm resistors driven at one corner
// by a 6 V battery through 10 ohms; every grid node has a 100 uF capacitor
// (RC) or a diode (diode network) to the ground rail. The "realtime" counter
// is circuit seconds simulated per wall-clock second: the lab keeps up when
// it is well above 1. "points" is the number of time points the step
// control accepted for that second: the time divided by it is the cost of
// one point, so a change of method shows whether it saved points or work.
// The ringing circuit is 4.5 V in series with 1 ohm, 0.1 H and 1000 uF
// (16 Hz, Q 10), whose swings the steps must follow.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

#include "BenchCircuit.h"
#include "Platform/Clock.h"
#include "Ruvuzivi/Simulator/CapacitorModel.h"
#include "Ruvuzivi/Simulator/CircuitAnalyzer.h"
#include "Ruvuzivi/Simulator/DiodeModel.h"
#include "Ruvuzivi/Simulator/InductorModel.h"
#include "Ruvuzivi/Simulator/ResistorModel.h"
#include "Ruvuzivi/Simulator/VoltageSourceModel.h"
#include "Visual/Base/EDirector.h"
#include "Visual/Base/EIdleList.h"

namespace {

constexpr uint32_t kTickMs = 67;
constexpr int kTicksPerSecond = 15;

// Part records: 6 V; 100 uF (kind 0, never breaks); a diode without series
// resistance and with limits it never reaches.
const uint8_t kSixVolts[4] = {6, 0, 0, 0};
const uint8_t kCapacitor[14] = {100, 0, 0xFA, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const uint8_t kDiode[16] = {0, 0, 0, 0, 0x18, 0xFC, 0, 0, 0xE8, 0x03, 0, 0, 1, 0, 0, 0};
// 4.5 V; 0.1 H; 1000 uF (kind 0).
const uint8_t kFourAndAHalfVolts[4] = {45, 0, 0xFF, 0xFF};
const uint8_t kTenthHenry[4] = {1, 0, 0xFF, 0xFF};
const uint8_t kBigCapacitor[14] = {1, 0, 0xFD, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

enum class Shunt { kCapacitor, kDiode };

// The grid of side x side nodes, fed at its first corner.
void MakeGrid(bench::Circuit& circuit, int side, Shunt shunt)
{
    CircuitNode* rail = circuit.NewNode();
    CircuitNode* plus = circuit.NewNode();
    CircuitNode* feed = circuit.NewNode();
    circuit.Join(std::make_unique<VoltageSourceModel>(kSixVolts), plus, rail);
    circuit.Join(std::make_unique<ResistorModel>(10.0), plus, feed);
    std::vector<CircuitNode*> nodes(static_cast<size_t>(side * side));
    for (int i = 0; i < side * side; ++i)
        nodes[static_cast<size_t>(i)] = i == 0 ? feed : circuit.NewNode();
    for (int row = 0; row < side; ++row) {
        for (int col = 0; col < side; ++col) {
            CircuitNode* here = nodes[static_cast<size_t>(row * side + col)];
            if (col + 1 < side)
                circuit.Join(std::make_unique<ResistorModel>(100.0), here,
                             nodes[static_cast<size_t>(row * side + col + 1)]);
            if (row + 1 < side)
                circuit.Join(std::make_unique<ResistorModel>(100.0), here,
                             nodes[static_cast<size_t>((row + 1) * side + col)]);
            if (shunt == Shunt::kCapacitor)
                circuit.Join(std::make_unique<CapacitorModel>(kCapacitor, 0.0), here, rail);
            else
                circuit.Join(std::make_unique<DiodeModel>(kDiode), here, rail);
        }
    }
}

// One second of circuit time, at the lab's ticks, of the circuit `make`
// puts on the board; only the rebuild and the ticks are timed.
void SimulateOneSecond(benchmark::State& state, const std::function<void(bench::Circuit&)>& make)
{
    platform::SteppedClock clock(1000);
    platform::ScopedClock scoped(clock);
    EIdleList idle;
    EIdleList* previous = EIdleList::SetCurrent(&idle);
    double reached = 0;
    double points = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            EDirector owner(nullptr);
            CircuitAnalyzer analyzer(&owner);
            bench::Circuit board(analyzer);
            make(board);
            state.ResumeTiming();
            analyzer.Rebuild();
            for (int tick = 0; tick < kTicksPerSecond; ++tick) {
                clock.Advance(kTickMs);
                analyzer.Tick();
            }
            reached = analyzer.GetCircuitState()->time;
            points = static_cast<double>(analyzer.GetAcceptedTimePoints());
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    EIdleList::SetCurrent(previous);
    // Circuit time that the ticks asked for and that was reached.
    state.counters["circuit_s"] = reached;
    state.counters["points"] = points;
    state.counters["realtime"] =
        benchmark::Counter(kTicksPerSecond * kTickMs / 1000.0, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RingingRlcOneSecond(benchmark::State& state)
{
    SimulateOneSecond(state, [](bench::Circuit& board) {
        CircuitNode* rail = board.NewNode();
        CircuitNode* plus = board.NewNode();
        CircuitNode* coil = board.NewNode();
        CircuitNode* top = board.NewNode();
        board.Join(std::make_unique<VoltageSourceModel>(kFourAndAHalfVolts), plus, rail);
        board.Join(std::make_unique<ResistorModel>(1.0), plus, coil);
        board.Join(std::make_unique<InductorModel>(kTenthHenry, 0.0), coil, top);
        board.Join(std::make_unique<CapacitorModel>(kBigCapacitor, 0.0), top, rail);
    });
}

void SimulateGrid(benchmark::State& state, Shunt shunt)
{
    const int side = static_cast<int>(state.range(0));
    SimulateOneSecond(state, [&](bench::Circuit& board) { MakeGrid(board, side, shunt); });
    state.counters["nodes"] = side * side;
}

void BM_RcGridOneSecond(benchmark::State& state) { SimulateGrid(state, Shunt::kCapacitor); }
void BM_DiodeGridOneSecond(benchmark::State& state) { SimulateGrid(state, Shunt::kDiode); }

// About 10, 100 and 400 grid nodes.
BENCHMARK(BM_RcGridOneSecond)->Arg(3)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiodeGridOneSecond)->Arg(3)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RingingRlcOneSecond)->Unit(benchmark::kMillisecond);

} // namespace
