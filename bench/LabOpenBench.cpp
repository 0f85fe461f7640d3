// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a lab: a board record read onto the lab's board in the whole
// program (SDL's dummy drivers, a stepped clock, fresh user folders), as
// Open, Labs, My labs and Ideas hand it over, and the Undo back to the
// empty board before it. The records are the largest a lab file can name:
//   stacked: 32,767 wires, every one between the same two holes;
//   distinct: 32,767 wires between different pairs of holes, the first
//     holes of the board joined to every other hole;
//   full: every pair of neighbouring holes (across, down and both
//     diagonals) joined by a wire;
//   parts: 50 cells in rows across the board below its first rows of holes
//     (so no distinct wire joins the legs of one); distinct+parts: with
//     the distinct wires;
//   stacked-parts: as many cells as the board has holes, all on the same
//     holes;
//   floaters: as many decorations as the board has holes, at the board
//     picture's corner; floaters32767: 32,767 of them.
// Measured: the open (the record checked and read, the circuit solved,
// the parts given back to the bin), and the Undo after it. Counters: wires
// on the board after the open (0 when the record was refused), and
// accepted (1 or 0).
// BM_SaveLab: the board record of the distinct lab (32,767 wires) written,
// as a save and every undo point write it.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/HomeModule.h"
#include "Foundation/DataWriter.h"
#include "Platform/Clock.h"
#include "Platform/CommandLine.h"
#include "Platform/EventLoop.h"
#include "Platform/MessageBox.h"
#include "Platform/Window.h"
#include "Ruvuzivi/Parts/PartTypes.h"
#include "Ruvuzivi/Parts/Records/BoardRecords.h"
#include "Ruvuzivi/Parts/Records/PartRecords.h"
#include "Ruvuzivi/Workbench/CircuitBoard.h"
#include "Ruvuzivi/Workbench/CircuitBuilder.h"
#include "Ruvuzivi/Workbench/CircuitWireLayout.h"
#include "Visual/EObjectCORE.h"
#include "WIN/COrvanApp.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The lab's board holds 22 rows of 29 holes.
constexpr int16_t kRows = 22;
constexpr int16_t kColumns = 29;

class Lab {
public:
    Lab()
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
        mOldBoxes = platform::SetMessageBoxHandler(
            [](const platform::MessageRequest&) { return platform::MessageAnswer::Cancel; });
        engine.SetLocalResourceFolder(ZARAVI_TEST_DATA_DIR "/");
        engine.SetSoundPort(nullptr);
        window.Create("Zaravi");
        engine.SafeInit();
        engine.SafePaint();
        for (int i = 0; i < 600 && !(CircuitBuilder::GetInstance() && CircuitBuilder::GetInstance()->AreToolsEnabled());
             ++i)
            Tick();
        CircuitBuilder* builder = CircuitBuilder::GetInstance();
        board = builder ? builder->GetCurrentBoardOrNull() : nullptr;
    }
    ~Lab()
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
    // As the lab opens a lab: the record read and solved, then what the
    // click leaves behind goes and the undo point is committed.
    bool Open(const Bytes& record)
    {
        const bool taken = board->Load(record.data(), static_cast<int32_t>(record.size()), 1, 0, 1);
        GetCurrentModule()->RunDeferredDisposals();
        board->CommitUndoPoint();
        return taken;
    }
    void Undo()
    {
        board->Undo();
        GetCurrentModule()->RunDeferredDisposals();
        board->CommitUndoPoint();
    }
    int32_t Wires() const { return board->GetWireLayout() ? board->GetWireLayout()->WireCount() : -1; }

    platform::SteppedClock clock{5000};
    platform::ScopedClock scopedClock{clock};
    platform::Window window;
    COrvanApp engine;
    CircuitBoard* board = nullptr;

private:
    std::filesystem::path mFolder;
    platform::MessageBoxHandler mOldBoxes;
};

struct Wire {
    int16_t fromRow, fromColumn, toRow, toColumn;
};

// The wires, then `parts` 1.5 V cells in rows of holes 2 apart and
// columns 5 apart (`stacked`: all on the same holes), then `floaters`
// decorations at the board picture's corner.
Bytes Record(const std::vector<Wire>& wires, int parts = 0, int floaters = 0, bool stacked = false)
{
    DataWriter writer(8);
    boardrec::WriteBoardHeader(writer);
    writer.WriteValue<int16_t>(static_cast<int16_t>(wires.size()));
    for (const Wire& w : wires)
        boardrec::WriteWire(writer, {0, 0, w.fromRow, w.fromColumn, w.toRow, w.toColumn, 0});
    writer.WriteValue<int16_t>(static_cast<int16_t>(parts));
    const int16_t battery = PartTypeIndexOf(partrec::code::kBTY);
    for (int i = 0; i < parts; ++i) {
        writer.WriteValue<int16_t>(battery);
        writer.WriteValue<int16_t>(1);
        const int16_t row = stacked ? int16_t{14} : static_cast<int16_t>(3 + 2 * (i / 5));
        const int16_t column = stacked ? int16_t{4} : static_cast<int16_t>(3 + 5 * (i % 5));
        boardrec::WritePlacement(writer, {row, column, 0, 0});
    }
    writer.WriteValue<int16_t>(static_cast<int16_t>(floaters));
    for (int i = 0; i < floaters; ++i)
        boardrec::WriteFloater(writer, {1, 0, 0, 0});
    return Bytes(writer.Data(), writer.Data() + writer.Size());
}

Bytes Stacked()
{
    return Record(std::vector<Wire>(32767, Wire{10, 10, 10, 11}));
}

std::vector<Wire> DistinctWires()
{
    std::vector<Wire> wires;
    const int holes = kRows * kColumns;
    for (int a = 0; a < holes && wires.size() < 32767; ++a)
        for (int b = a + 1; b < holes && wires.size() < 32767; ++b)
            wires.push_back({static_cast<int16_t>(a / kColumns), static_cast<int16_t>(a % kColumns),
                             static_cast<int16_t>(b / kColumns), static_cast<int16_t>(b % kColumns)});
    return wires;
}

Bytes Distinct() { return Record(DistinctWires()); }

Bytes Full()
{
    std::vector<Wire> wires;
    for (int16_t r = 0; r < kRows; ++r)
        for (int16_t c = 0; c < kColumns; ++c) {
            if (c + 1 < kColumns)
                wires.push_back({r, c, r, static_cast<int16_t>(c + 1)});
            if (r + 1 < kRows)
                wires.push_back({r, c, static_cast<int16_t>(r + 1), c});
            if (r + 1 < kRows && c + 1 < kColumns)
                wires.push_back({r, c, static_cast<int16_t>(r + 1), static_cast<int16_t>(c + 1)});
            if (r + 1 < kRows && c > 0)
                wires.push_back({r, c, static_cast<int16_t>(r + 1), static_cast<int16_t>(c - 1)});
        }
    return Record(wires);
}

Bytes ByShape(int64_t shape)
{
    switch (shape) {
    case 0: return Stacked();
    case 1: return Distinct();
    case 2: return Full();
    case 3: return Record(DistinctWires(), 50);
    case 4: return Record({}, 50);
    case 5: return Record({}, kRows * kColumns, 0, true);
    case 6: return Record({}, 0, kRows * kColumns);
    default: return Record({}, 0, 32767);
    }
}

const char* ShapeName(int64_t shape)
{
    static const char* const names[] = {"stacked",        "distinct", "full", "distinct+parts", "parts", "stacked-parts",
                                        "floaters", "floaters32767"};
    return names[shape];
}

void BM_OpenLab(benchmark::State& state)
{
    Lab lab;
    if (!lab.board) {
        state.SkipWithError("the lab did not start");
        return;
    }
    const Bytes record = ByShape(state.range(0));
    state.SetLabel(ShapeName(state.range(0)));
    bool accepted = false;
    int32_t wires = 0;
    std::string why;
    for (auto _ : state) {
        accepted = lab.Open(record);
        wires = lab.Wires();
        why = lab.board->GetLoadError();
        state.PauseTiming();
        lab.Undo();
        state.ResumeTiming();
    }
    state.counters["accepted"] = accepted ? 1 : 0;
    state.counters["wires"] = wires;
    if (!accepted)
        state.SetLabel(std::string(ShapeName(state.range(0))) + ": " + why);
}
BENCHMARK(BM_OpenLab)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_UndoOpenedLab(benchmark::State& state)
{
    Lab lab;
    if (!lab.board) {
        state.SkipWithError("the lab did not start");
        return;
    }
    const Bytes record = ByShape(state.range(0));
    state.SetLabel(ShapeName(state.range(0)));
    bool accepted = false;
    for (auto _ : state) {
        state.PauseTiming();
        accepted = lab.Open(record);
        state.ResumeTiming();
        lab.Undo();
    }
    state.counters["accepted"] = accepted ? 1 : 0;
    state.counters["wires"] = lab.Wires();
}
BENCHMARK(BM_UndoOpenedLab)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SaveLab(benchmark::State& state)
{
    Lab lab;
    if (!lab.board || !lab.Open(Distinct())) {
        state.SkipWithError("the lab did not take the distinct wires");
        return;
    }
    int32_t size = 0;
    for (auto _ : state) {
        std::unique_ptr<DataWriter> slot;
        lab.board->SaveState(slot);
        size = slot->Size();
        benchmark::DoNotOptimize(slot->Data());
    }
    state.counters["wires"] = lab.Wires();
    state.counters["bytes"] = size;
}
BENCHMARK(BM_SaveLab)->Unit(benchmark::kMillisecond);


} // namespace
