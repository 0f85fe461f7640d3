// SPDX-License-Identifier: GPL-3.0-or-later
// The analyzer's rebuild and DC solve on resistor networks: square grids of
// 1-ohm resistors with one battery across two corners, and a ladder of
// series and shunt resistors. "Build" times a circuit made, attached and
// solved from nothing (node numbering and grounds included); "Rebuild"
// times the solve after one resistor changed (set-up, matrix, operating
// point). "SteadyTick" times one lab tick of a grid that has come to rest,
// with a capacitor and a diode on it (so the circuit is stepped in time):
// Arg 1 as the lab runs it (the steady solution delivered again), Arg 0
// stepping every tick as before.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BenchCircuit.h"
#include "Platform/Clock.h"
#include "Ruvuzivi/Simulator/CapacitorModel.h"
#include "Ruvuzivi/Simulator/CircuitAnalyzer.h"
#include "Ruvuzivi/Simulator/DiodeModel.h"
#include "Ruvuzivi/Simulator/ResistorModel.h"
#include "Ruvuzivi/Simulator/VoltageSourceModel.h"
#include "Visual/Base/EDirector.h"
#include "Visual/Base/EIdleList.h"

namespace {

// 6 volts as a part value: mantissa 6, exponent 0.
const uint8_t kSixVolts[4] = {6, 0, 0, 0};
// 100 uF (kind 0, never breaks); a diode without series resistance and
// with limits it never reaches.
const uint8_t kCapacitor[14] = {100, 0, 0xFA, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const uint8_t kDiode[16] = {0, 0, 0, 0, 0x18, 0xFC, 0, 0, 0xE8, 0x03, 0, 0, 1, 0, 0, 0};
// One lab tick: 4 engine ticks of 1/60 s.
constexpr uint32_t kTickMs = 67;

// The benchmark's circuit, with the two parts its networks are made of.
class Circuit : public bench::Circuit {
public:
    using bench::Circuit::Circuit;
    ResistorModel* Resistor(CircuitNode* a, CircuitNode* b, double ohms)
    {
        return Join(std::make_unique<ResistorModel>(ohms), a, b);
    }
    void Battery(CircuitNode* plus, CircuitNode* minus)
    {
        Join(std::make_unique<VoltageSourceModel>(kSixVolts), plus, minus);
    }
};

// n x n nodes; returns one resistor to change between solves.
ResistorModel* MakeGrid(Circuit& circuit, int n)
{
    std::vector<CircuitNode*> nodes;
    for (int i = 0; i < n * n; ++i)
        nodes.push_back(circuit.NewNode());
    ResistorModel* some = nullptr;
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            if (c + 1 < n)
                some = circuit.Resistor(nodes[r * n + c], nodes[r * n + c + 1], 1.0);
            if (r + 1 < n)
                circuit.Resistor(nodes[r * n + c], nodes[(r + 1) * n + c], 1.0);
        }
    }
    circuit.Battery(nodes.front(), nodes.back());
    return some;
}

ResistorModel* MakeLadder(Circuit& circuit, int sections)
{
    CircuitNode* ground = circuit.NewNode();
    CircuitNode* top = circuit.NewNode();
    circuit.Battery(top, ground);
    ResistorModel* some = nullptr;
    for (int i = 0; i < sections; ++i) {
        CircuitNode* next = circuit.NewNode();
        some = circuit.Resistor(top, next, 10.0);
        circuit.Resistor(next, ground, 1000.0);
        top = next;
    }
    return some;
}

template <ResistorModel* (*Make)(Circuit&, int)>
void Build(benchmark::State& state)
{
    for (auto _ : state) {
        CircuitAnalyzer analyzer(nullptr);
        Circuit circuit(analyzer);
        Make(circuit, static_cast<int>(state.range(0)));
        analyzer.Rebuild();
        benchmark::DoNotOptimize(analyzer.GetCircuitState()->solution);
        if (!analyzer.HasSolution())
            state.SkipWithError("no solution");
    }
}

template <ResistorModel* (*Make)(Circuit&, int)>
void Rebuild(benchmark::State& state)
{
    CircuitAnalyzer analyzer(nullptr);
    Circuit circuit(analyzer);
    ResistorModel* changing = Make(circuit, static_cast<int>(state.range(0)));
    analyzer.Rebuild();
    double ohms = 1.0;
    for (auto _ : state) {
        ohms = ohms == 1.0 ? 2.0 : 1.0;
        changing->SetResistance(ohms);
        analyzer.Rebuild();
        benchmark::DoNotOptimize(analyzer.GetCircuitState()->solution);
    }
    if (!analyzer.HasSolution())
        state.SkipWithError("no solution");
    state.counters["equations"] = analyzer.GetCircuitState()->equationCount - 1;
}

// The n x n grid of MakeGrid with a capacitor and a diode in series across
// its middle row, ticked at the lab's cadence until at rest (skip on) or for as long
// (skip off), then one tick per iteration.
void SteadyTick(benchmark::State& state)
{
    platform::SteppedClock clock(1000);
    platform::ScopedClock scoped(clock);
    EIdleList idle;
    EIdleList* previous = EIdleList::SetCurrent(&idle);
    {
        EDirector owner(nullptr);
        CircuitAnalyzer analyzer(&owner);
        analyzer.SetSteadyTicksSkipped(state.range(1) != 0);
        Circuit circuit(analyzer);
        const int n = static_cast<int>(state.range(0));
        std::vector<CircuitNode*> nodes;
        for (int i = 0; i < n * n; ++i)
            nodes.push_back(circuit.NewNode());
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < n; ++c) {
                if (c + 1 < n)
                    circuit.Resistor(nodes[r * n + c], nodes[r * n + c + 1], 1.0);
                if (r + 1 < n)
                    circuit.Resistor(nodes[r * n + c], nodes[(r + 1) * n + c], 1.0);
            }
        }
        circuit.Battery(nodes.front(), nodes.back());
        CircuitNode* between = circuit.NewNode();
        const int row = n * (n / 2);
        circuit.Join(std::make_unique<CapacitorModel>(kCapacitor, 0.0), between, nodes[row]);
        circuit.Join(std::make_unique<DiodeModel>(kDiode), nodes[row + n - 1], between);
        analyzer.Rebuild();
        for (int tick = 0; tick < 15 * 60; ++tick) {
            clock.Advance(kTickMs);
            analyzer.Tick();
        }
        if (state.range(1) != 0 && !analyzer.IsSteady())
            state.SkipWithError("the grid did not come to rest");
        for (auto _ : state) {
            clock.Advance(kTickMs);
            analyzer.Tick();
            benchmark::DoNotOptimize(analyzer.GetCircuitState()->solution);
        }
        state.counters["equations"] = analyzer.GetCircuitState()->equationCount - 1;
        state.counters["steady"] = analyzer.IsSteady() ? 1 : 0;
    }
    EIdleList::SetCurrent(previous);
}

BENCHMARK(SteadyTick)->Name("SteadyTick/Grid")->Args({10, 0})->Args({10, 1})->Args({30, 0})->Args({30, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(Build<MakeGrid>)->Name("Build/Grid")->Arg(10)->Arg(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(Rebuild<MakeGrid>)->Name("Rebuild/Grid")->Arg(10)->Arg(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(Build<MakeLadder>)->Name("Build/Ladder")->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(Rebuild<MakeLadder>)->Name("Rebuild/Ladder")->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace
