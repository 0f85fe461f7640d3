// SPDX-License-Identifier: GPL-3.0-or-later
// The idle lab: the whole program on the lab's screen (board, full bin,
// palette, help line, bubbles), nothing moving, ticked 60 times a second on
// a stepped clock; argument 1 with the pointer resting on the board. Counters: core_percent, the share of one core the idle
// lab costs at 60 ticks a second; worst_tick_ms, the longest tick seen.
// Runs on SDL's dummy video and audio drivers, with fresh user folders.
//
// And a full board: 60 parts of the shipped kinds (a capacitor among them,
// so the analyzer steps its transient every solution) joined by 150 wires,
// the electron balls on. Measured: the
// steady ticks (solutions every 4 ticks, the 1001 fan-out to every part,
// every wire's balls redrawn, the screen composed and presented), and a
// click that lays a wire through the lab's own mouse path (the press, the
// drag from a free hole onto a part's leg that wires already join, the
// release, the wire laid, the undo point committed) with the tick after it
// (the circuit solved, the fan-out, every wire redrawn, the screen composed
// and presented). Counters: core_percent, the share of one core the ticks
// cost at 60 a second, and worst_tick_ms.
//
// Every case presents through the program's own window code into a window
// of twice the screen's size, as the lab's window is on a desktop of
// 1280 x 960 or more: on SDL's dummy driver that is the same window code
// (the window's surface, or SDL's software renderer where the program uses
// a renderer), only the display at its end shows nothing.
//
// The meters on that board: all twelve of the panel's tips and gauges
// placed, and the 1002 fan-out of one solution (each of them reports and
// the panel rewrites every read-out; read-outs that did not change are not
// drawn again). Counter: redraws, read-outs drawn again a solution. And the
// full board's steady ticks with the meters on it too.
// On the full board also the board's undo: committing an undo point, and
// an Undo with its solve and the commit after it.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/HomeModule.h"
#include "Platform/Clock.h"
#include "Platform/CommandLine.h"
#include "Platform/EventLoop.h"
#include "Platform/MessageBox.h"
#include "Platform/VirtualKeys.h"
#include "Platform/Window.h"
#include "Ruvuzivi/Parts/CircuitBinPart.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Parts/Connector.h"
#include "Ruvuzivi/Parts/Records/PartRecords.h"
#include "Ruvuzivi/Simulator/CircuitAnalyzer.h"
#include "Ruvuzivi/Workbench/CircuitBoard.h"
#include "Visual/EObjectCORE.h"
#include "Foundation/DataWriter.h"
#include "Ruvuzivi/Workbench/CircuitBuilder.h"
#include "Ruvuzivi/Workbench/CircuitWire.h"
#include "Ruvuzivi/Workbench/CircuitWireLayout.h"
#include "Ruvuzivi/Workbench/CircuitDataAcquirer.h"
#include "Ruvuzivi/Workbench/CircuitDataAcquirerInventory.h"
#include "Ruvuzivi/Workbench/CircuitMultiTester.h"
#include "Ruvuzivi/Workbench/CurrentGauge.h"
#include "Ruvuzivi/Workbench/ResistanceGauge.h"
#include "Ruvuzivi/Workbench/VoltageProbe.h"
#include "Visual/Base/VisualClock.h"
#include "WIN/COrvanApp.h"
#include "Tests/Support/ScriptedClock.h"

namespace {

using Clock = std::chrono::steady_clock;

// The window at twice the screen's size, as on the lab's usual desktop;
// the resize reaches the window code as the window system's own event.
void ScaleWindowTwice(platform::Window& window)
{
    if (SDL_Window* sdl = SDL_GetWindowFromID(window.SdlWindowId())) {
        SDL_SetWindowSize(sdl, 2 * platform::kScreenWidth, 2 * platform::kScreenHeight);
        platform::PumpEvents();
    }
}

void BM_IdleLab(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "zaravi-bench-workbench";
    std::filesystem::create_directories(home / "config");
    std::filesystem::create_directories(home / "data");
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    platform::SetCommandLine("/LM");
    ResetHomeModule();
    const auto oldBoxes =
        platform::SetMessageBoxHandler([](const platform::MessageRequest&) { return platform::MessageAnswer::Cancel; });
    platform::SteppedClock clock{5000};
    platform::ScopedClock scoped{clock};
    platform::Window window;
    window.Create("bench");
    ScaleWindowTwice(window);
    {
        COrvanApp engine;
        engine.SetLocalResourceFolder(ZARAVI_TEST_DATA_DIR "/");
        engine.SetSoundPort(nullptr);
        engine.SafeInit();
        engine.SafePaint();
        if (engine.GetCurrentModule() != 2) {
            state.SkipWithError("the lab did not start");
        } else {
            // With the argument 1 the pointer rests over a hole of the board,
            // so the hover tracking marks it and then finds it marked.
            if (state.range(0))
                platform::SetMousePosition(168 + 14 + 15 * 10, 3 + 16 + 15 * 8);
            // Settle: the bin's slide and the entry's work are over.
            for (int i = 0; i < 120; ++i) {
                clock.Advance(17);
                engine.SafeTick();
            }
            const int32_t firstTick = IdleTickCount();
            Clock::duration spent{};
            double worst = 0;
            int ticks = 0;
            for (auto _ : state) {
                clock.Advance(17);
                const auto start = Clock::now();
                engine.SafeTick();
                const Clock::duration took = Clock::now() - start;
                spent += took;
                worst = std::max(worst, std::chrono::duration<double, std::milli>(took).count());
                ++ticks;
            }
            const double seconds = std::chrono::duration<double>(spent).count() / std::max(ticks, 1);
            state.counters["core_percent"] = seconds * 60.0 * 100.0;
            state.counters["worst_tick_ms"] = worst;
            // The lab's own ticks that ran (one per engine tick).
            state.counters["lab_ticks"] = IdleTickCount() - firstTick;
        }
        engine.Exit();
    }
    window.Destroy();
    platform::SetMessageBoxHandler(oldBoxes);
    platform::SetCommandLine("");
}
BENCHMARK(BM_IdleLab)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(3600);

// The program on the lab with fresh user folders, its board filled.
class FullLab {
public:
    FullLab()
    {
        char pattern[] = "/tmp/zaravi-bench-XXXXXX";
        mFolder = mkdtemp(pattern);
        for (const char* sub : {"config", "data", "run"})
            std::filesystem::create_directories(mFolder / sub);
        setenv("XDG_CONFIG_HOME", (mFolder / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (mFolder / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (mFolder / "run").c_str(), 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        platform::SetCommandLine("/LM");
        ResetHomeModule();
        mOldBoxes = platform::SetMessageBoxHandler([](const platform::MessageRequest&) {
            return platform::MessageAnswer::Cancel;
        });
        engine.SetLocalResourceFolder(ZARAVI_TEST_DATA_DIR "/");
        engine.SetSoundPort(nullptr);
        window.Create("Zaravi");
        ScaleWindowTwice(window);
        engine.SafeInit();
        engine.SafePaint();
        for (int i = 0; i < 600 && !(CircuitBuilder::GetInstance() && CircuitBuilder::GetInstance()->AreToolsEnabled());
             ++i)
            Tick();
        builder = CircuitBuilder::GetInstance();
        board = builder ? builder->GetCurrentBoardOrNull() : nullptr;
        if (!board)
            return;
        wires = board->GetWireLayout();
        Fill();
        builder->ShowElectronBalls(0);
        Tick(8);
    }
    ~FullLab()
    {
        engine.Exit();
        window.Destroy();
        platform::SetMessageBoxHandler(mOldBoxes);
        platform::SetCommandLine("");
        platform::ClearEvents();
        std::filesystem::remove_all(mFolder);
    }

    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            clock.Advance(17);
            engine.SafeTick();
        }
    }
    bool Ready() const { return board && parts >= 60 && withCapacitor && wires->WireCount() >= 150; }

    // A press at hole `from` handed to the lab as its click, dragged
    // through the holes between to `to` and let go there, as a child's hand
    // does: the lab's own mouse loop runs it on the scripted clock.
    void DragWire(CircuitBoardPosition from, CircuitBoardPosition to)
    {
        const CPoint16 a = board->HoleToPoint(from);
        const CPoint16 b = board->HoleToPoint(to);
        script.steps.clear();
        for (CPoint16 p : {a + CPoint16(5, 5), CPoint16((a.x + b.x) / 2, (a.y + b.y) / 2), b})
            for (int i = 0; i < 3; ++i)
                script.steps.push_back({p, true});
        script.steps.push_back({b, false});
        platform::SetMousePosition(a.x, a.y);
        platform::SetKeyDown(platform::kVkLButton, true);
        engine.SafeMouseDownAt(a);
        platform::SetKeyDown(platform::kVkLButton, false);
        script.steps.clear();
    }
    std::vector<CircuitBinPart*> placed;

    platform::SteppedClock clock{5000};
    platform::ScopedClock scopedClock{clock};
    // The pointer's next place at every new tick the lab's drag loop
    // sleeps into.
    testsupport::ScriptedClock script{clock};
    platform::ScopedClock scripted{script};
    platform::Window window;
    COrvanApp engine;
    CircuitBuilder* builder = nullptr;
    CircuitBoard* board = nullptr;
    CircuitWireLayout* wires = nullptr;
    int parts = 0;
    bool withCapacitor = false;

private:
    CircuitBinPart* Place(int32_t code, int16_t variant, CircuitBoardPosition hole)
    {
        mSupplies.emplace_back(CreateSupply({code, variant, 1}, 0));
        CircuitPartSupply* supply = mSupplies.back().get();
        if (!supply)
            return nullptr;
        const partrec::SConnectorEntry& leg = supply->GetAppearance().connectors.front();
        CircuitBinPart* part = supply->CreatePartAt(board->GetLayer(kBoardLayerParts),
                                                    board->HoleToPoint(hole) - CPoint16(leg.x, leg.y), 0);
        if (part->PrepareDrop(board) && part->SetOnBoard(1))
            return part;
        delete part;
        return nullptr;
    }
    // Batteries, bulbs, resistors, conductors and a capacitor in rows of
    // small pictures; each part's last leg wired to the next one's first,
    // and cross wires between the rows.
    void Fill()
    {
        const struct {
            int32_t code;
            int16_t variant;
        } kinds[] = {{partrec::code::kBTY, 1}, {partrec::code::kRES, 1}, {partrec::code::kCND, 1},
                     {partrec::code::kRES, 2}, {partrec::code::kLIT, 1}, {partrec::code::kBTY, 1}};
        bool capacitor = false;
        for (int16_t row = 0; row < 22 && placed.size() < 60; row += 2)
            for (int16_t column = 0; column + 3 < 29 && placed.size() < 60; column += 5) {
                CircuitBinPart* part = nullptr;
                if (!capacitor)
                    capacitor = (part = Place(partrec::code::kCAP, 1, {row, column})) != nullptr;
                for (size_t k = 0; !part && k < std::size(kinds); ++k)
                    part = Place(kinds[(placed.size() + k) % std::size(kinds)].code,
                                 kinds[(placed.size() + k) % std::size(kinds)].variant, {row, column});
                if (part)
                    placed.push_back(part);
            }
        parts = static_cast<int>(placed.size());
        withCapacitor = capacitor;
        auto legOf = [](CircuitBinPart* part, bool last) {
            const std::vector<Connector*> legs = part->ConnectorList();
            return (last ? legs.back() : legs.front())->GetHolePosition();
        };
        for (size_t i = 0; i + 1 < placed.size(); ++i)
            wires->CreateWire(legOf(placed[i], true), legOf(placed[i + 1], false), 0, 0, kNotSelected);
        for (size_t i = 0; i + 6 < placed.size() && wires->WireCount() < 150; ++i)
            wires->CreateWire(legOf(placed[i], false), legOf(placed[i + 6], false), 0, 0, kNotSelected);
        for (size_t i = 0; i + 7 < placed.size() && wires->WireCount() < 150; ++i)
            wires->CreateWire(legOf(placed[i], true), legOf(placed[i + 7], true), 0, 0, kNotSelected);
        board->SolveNow();
    }

    std::filesystem::path mFolder;
    platform::MessageBoxHandler mOldBoxes;
    std::vector<std::unique_ptr<CircuitPartSupply>> mSupplies;
};

// Times `tick` once an iteration; `between`, when given, runs untimed after
// each. Counters: core_percent, the share of one core the ticks cost at 60
// a second, and worst_tick_ms.
template <class Tick>
void TimeTicks(benchmark::State& state, Tick tick, const std::function<void()>& between = {})
{
    Clock::duration spent{};
    Clock::duration worst{};
    int64_t ticks = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        tick();
        const auto took = Clock::now() - start;
        spent += took;
        worst = std::max(worst, took);
        ++ticks;
        if (between) {
            state.PauseTiming();
            between();
            state.ResumeTiming();
        }
    }
    const double perTick = std::chrono::duration<double>(spent).count() / static_cast<double>(std::max<int64_t>(ticks, 1));
    state.counters["core_percent"] = perTick * 60 * 100;
    state.counters["worst_tick_ms"] = std::chrono::duration<double, std::milli>(worst).count();
}

// False, with the benchmark skipped, when the board could not be filled.
bool Filled(benchmark::State& state, const FullLab& lab)
{
    if (lab.Ready())
        return true;
    const std::string why = "the board could not be filled: " + std::to_string(lab.parts) + " parts, " +
                            std::to_string(lab.wires ? lab.wires->WireCount() : -1) + " wires";
    state.SkipWithError(why.c_str());
    return false;
}

void BM_FullBoardBallsSteady(benchmark::State& state)
{
    FullLab lab;
    if (!Filled(state, lab))
        return;
    state.counters["parts"] = lab.parts;
    state.counters["wires"] = lab.wires->WireCount();
    TimeTicks(state, [&] { lab.Tick(); });
}
BENCHMARK(BM_FullBoardBallsSteady)->Unit(benchmark::kMicrosecond)->Iterations(600);

// The full board once its capacitor has charged (five minutes of lab ticks
// on the stepped clock, untimed) and the analyzer holds the steady
// solution: Arg 1 as the lab runs, Arg 0 with every tick stepping the
// circuit in time as before. "steady" is 1 when the solution was held,
// "rest_after_s" the lab seconds until it first was.
void BM_FullBoardSettled(benchmark::State& state)
{
    FullLab lab;
    if (!Filled(state, lab))
        return;
    CircuitAnalyzer* analyzer = lab.board->GetAnalyzer();
    analyzer->SetSteadyTicksSkipped(state.range(0) != 0);
    // Seconds of lab time until the solution was first held.
    int restAfter = 0;
    for (int second = 1; second <= 5 * 60; ++second) {
        lab.Tick(60);
        if (!restAfter && analyzer->IsSteady())
            restAfter = second;
    }
    if (state.range(0) != 0 && !analyzer->IsSteady()) {
        state.SkipWithError("the board's circuit did not come to rest");
        return;
    }
    TimeTicks(state, [&] { lab.Tick(); });
    state.counters["steady"] = analyzer->IsSteady() ? 1 : 0;
    state.counters["rest_after_s"] = restAfter;
}
BENCHMARK(BM_FullBoardSettled)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(600);

void BM_FullBoardTickLayingAWire(benchmark::State& state)
{
    FullLab lab;
    if (!Filled(state, lab))
        return;
    // From a free hole of the bottom row up its column onto the last part's
    // first leg, where the wire from the part before it ends.
    const CircuitBinPart* last = lab.placed.back();
    const CircuitBinPart* before = lab.placed[lab.placed.size() - 2];
    const CircuitBoardPosition to = last->ConnectorList().front()->GetHolePosition();
    const CircuitBoardPosition from{21, to.mColumn};
    if (from.mRow <= to.mRow ||
        !lab.wires->FindWireBetween(before->ConnectorList().back()->GetHolePosition(), to)) {
        state.SkipWithError("the last part's first leg is not a wired hole above the bottom row");
        return;
    }
    const int32_t wiresBefore = lab.wires->WireCount();
    bool laid = true;
    // Apart: the whole press to release (the lab's drag loop, ten pointer
    // steps, the wire laid, the undo point) and the tick after it.
    Clock::duration worstClick{}, worstTickAfter{};
    TimeTicks(
        state,
        [&] {
            const auto start = Clock::now();
            lab.DragWire(from, to);
            const auto released = Clock::now();
            lab.Tick();
            worstClick = std::max(worstClick, released - start);
            worstTickAfter = std::max(worstTickAfter, Clock::now() - released);
        },
        [&] {
            laid = laid && lab.wires->WireCount() == wiresBefore + 1;
            if (CircuitWire* wire = lab.wires->FindWireBetween(from, to))
                lab.wires->DeleteWire(wire);
            lab.board->SolveNow();
            lab.Tick(3);
        });
    if (!laid)
        state.SkipWithError("a drag did not lay its wire");
    state.counters["worst_click_ms"] = std::chrono::duration<double, std::milli>(worstClick).count();
    state.counters["worst_tick_after_ms"] = std::chrono::duration<double, std::milli>(worstTickAfter).count();
}
BENCHMARK(BM_FullBoardTickLayingAWire)->Unit(benchmark::kMicrosecond)->Iterations(100);

// Committing an undo point on the full board (the board written into a new
// snapshot, as after every click the lab handles); goal under 0.2 ms.
void BM_FullBoardCommitUndoPoint(benchmark::State& state)
{
    FullLab lab;
    if (!Filled(state, lab))
        return;
    for (auto _ : state) {
        lab.board->SetModified();
        lab.board->CommitUndoPoint();
    }
    state.counters["bytes"] = lab.board->GetCurrentSnapshot()->Size();
}
BENCHMARK(BM_FullBoardCommitUndoPoint)->Unit(benchmark::kMicrosecond);

// An Undo on the full board and the commit after its click: the previous
// snapshot (the board with one wire more) read back, every part back to
// the bin and out again, the circuit solved, then the tick that shows it;
// goal within one 16 ms tick.
void BM_FullBoardUndo(benchmark::State& state)
{
    FullLab lab;
    if (!Filled(state, lab))
        return;
    lab.board->SetModified();
    lab.board->CommitUndoPoint();
    lab.wires->LayWiresAlongPath({21, 1}, {21, 27}, 0, 0, kNotSelected, nullptr);
    lab.board->CommitUndoPoint();
    TimeTicks(state, [&] {
        lab.board->Undo();
        GetCurrentModule()->RunDeferredDisposals();
        lab.board->CommitUndoPoint();
        lab.Tick();
    });
}
BENCHMARK(BM_FullBoardUndo)->Unit(benchmark::kMillisecond)->Iterations(50);


// Every meter part of the panel on the full board: the tips of each
// voltmeter on the first and last legs of two parts, the gauges in the
// free rows under the parts. Null when one does not go on.
std::vector<CircuitBoardPart*> PlaceMeters(FullLab& lab)
{
    std::vector<CircuitBoardPart*> placed;
    auto put = [&](CircuitBoardPart* part, CircuitBoardPosition hole) {
        part->SetPosition(lab.board->HoleToPoint(hole) - part->FirstConnector()->GetOffset());
        if (part->PrepareDrop(lab.board) && part->SetOnBoard(1))
            placed.push_back(part);
    };
    CircuitMultiTester* meters = CircuitMultiTester::GetInstance();
    if (!meters)
        return placed;
    int16_t gaugeColumn = 0;
    for (int16_t c = 0; c < kMeterChannels; ++c) {
        CircuitDataAcquirerInventory* channel = meters->GetChannel(c);
        for (int32_t i = 0; i < channel->GetAcquirerCount(); ++i) {
            CircuitDataAcquirer* function = channel->GetAcquirer(i);
            if (auto* volts = dynamic_cast<VoltageDropAcquirer*>(function)) {
                put(volts->GetRedTip(), {static_cast<int16_t>(2 * c), 0});
                put(volts->GetBlackTip(), {static_cast<int16_t>(2 * c + 2), 0});
            } else if (auto* amperes = dynamic_cast<CurrentAcquirer*>(function)) {
                put(amperes->GetGauge(), {20, gaugeColumn});
                gaugeColumn = static_cast<int16_t>(gaugeColumn + 4);
            } else if (auto* ohms = dynamic_cast<ResistanceAcquirer*>(function)) {
                put(ohms->GetGauge(), {20, gaugeColumn});
                gaugeColumn = static_cast<int16_t>(gaugeColumn + 4);
            }
        }
    }
    return placed;
}

int32_t Redraws()
{
    int32_t redraws = 0;
    for (int16_t c = 0; c < kMeterChannels; ++c)
        redraws += CircuitMultiTester::GetInstance()->GetChannel(c)->GetReadoutRedraws();
    return redraws;
}

void BM_FullBoardMeterFanOut(benchmark::State& state)
{
    FullLab lab;
    if (!Filled(state, lab))
        return;
    const std::vector<CircuitBoardPart*> meters = PlaceMeters(lab);
    if (meters.size() != 12) {
        state.SkipWithError(("only " + std::to_string(meters.size()) + " of the 12 meter parts went on").c_str());
        return;
    }
    lab.board->SolveNow();
    lab.Tick(8);
    const int32_t before = Redraws();
    int64_t solutions = 0;
    for (auto _ : state) {
        // What the board's fan-out does for the meters after a solution.
        for (CircuitBoardPart* part : meters)
            part->UpdateAfterSolution(nullptr);
        ++solutions;
    }
    state.counters["meter_parts"] = static_cast<double>(meters.size());
    state.counters["redraws"] = static_cast<double>(Redraws() - before) / static_cast<double>(std::max<int64_t>(solutions, 1));
}
BENCHMARK(BM_FullBoardMeterFanOut)->Unit(benchmark::kMicrosecond);

// The full board's steady ticks with the twelve meter parts on it too.
void BM_FullBoardWithMetersSteady(benchmark::State& state)
{
    FullLab lab;
    if (!lab.Ready() || PlaceMeters(lab).size() != 12) {
        state.SkipWithError("the board or its meters could not be placed");
        return;
    }
    lab.board->SolveNow();
    lab.Tick(8);
    TimeTicks(state, [&] { lab.Tick(); });
}
BENCHMARK(BM_FullBoardWithMetersSteady)->Unit(benchmark::kMicrosecond)->Iterations(600);

} // namespace
