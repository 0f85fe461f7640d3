// SPDX-License-Identifier: GPL-3.0-or-later
// The parts bin of the lab module in the data folder: loading the
// free-build list (every entry's supply through the factory, its top part
// and the category buttons) and clearing it again. The category buttons
// are hidden before each clear, so the clear's slide (two waits of six
// ticks) is not measured. And the pass after a solution over 150 parts
// of the kinds that act by themselves, on boards of the tests.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/CResourceHost.h"
#include "Engine/Core/ModuleJumpTable.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Ruvuzivi/Parts/CircuitBinPart.h"
#include "Ruvuzivi/Parts/CircuitPartInventory.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Simulator/CircuitAnalyzer.h"
#include "Support/LabModuleHost.h"
#include "Support/TestBoard.h"
#include "Visual/Base/EDirector.h"
#include "Visual/EObjectCORE.h"
#include "Visual/InventoryGroup.h"

namespace {

struct Lab : testsupport::LabModuleHost {
    Lab() : LabModuleHost(ZARAVI_TEST_DATA_DIR) {}
};

void BM_LoadList(benchmark::State& state)
{
    Lab lab;
    CircuitPartInventory bin(lab.root, 0);
    for (auto _ : state) {
        state.PauseTiming();
        bin.GetCategoryButtons().HideAll();
        state.ResumeTiming();
        bin.LoadList(static_cast<int16_t>(state.range(0)), 1);
        benchmark::DoNotOptimize(bin.FindGroup(0));
    }
    if (!bin.FindGroup(0))
        state.SkipWithError("the list made no supplies");
}
BENCHMARK(BM_LoadList)->Arg(100);

void BM_Clear(benchmark::State& state)
{
    Lab lab;
    CircuitPartInventory bin(lab.root, 0);
    for (auto _ : state) {
        state.PauseTiming();
        bin.LoadList(100, 1);
        bin.GetCategoryButtons().HideAll();
        state.ResumeTiming();
        bin.Clear();
        benchmark::DoNotOptimize(bin.Groups().IsEmpty());
    }
}
BENCHMARK(BM_Clear);

// 150 parts, the self-acting kinds in turn, as many to a board as fit;
// each board solved once, then every part's post-solution update timed.
void BM_PostSolutionPass(benchmark::State& state)
{
    Lab lab;
    const partrec::SInventoryEntry kinds[] = {
        {partrec::code::kRLY, 1, 1}, {partrec::code::kRLY, 610, 1}, {partrec::code::kTHR, 1, 1},
        {partrec::code::kTIM, 1, 1}, {partrec::code::kSRC, 1, 1},   {partrec::code::kSRC, 2, 1},
        {partrec::code::kSRC, 654, 1}, {partrec::code::kMSR, 1, 1}, {partrec::code::kDIO, 1, 1},
        {partrec::code::kDIO, 2, 1}, {partrec::code::kDIO, 3, 1},   {partrec::code::kDPR, 1, 1}};
    std::vector<std::unique_ptr<CircuitPartSupply>> supplies;
    for (const auto& kind : kinds) {
        supplies.emplace_back(CreateSupply(kind, 0));
        if (!supplies.back()) {
            state.SkipWithError("a self-acting kind made no supply");
            return;
        }
    }
    std::vector<std::unique_ptr<testsupport::TestBoard>> boards;
    std::vector<std::pair<CircuitBinPart*, testsupport::TestBoard*>> parts;
    std::vector<std::unique_ptr<CircuitBinPart>> owned;
    boards.push_back(std::make_unique<testsupport::TestBoard>());
    int16_t row = 0;
    int16_t column = 0;
    for (size_t i = 0; parts.size() < 150 && i < 100000; ++i) {
        CircuitPartSupply* supply = supplies[parts.size() % supplies.size()].get();
        testsupport::TestBoard* board = boards.back().get();
        const partrec::SConnectorEntry& leg = supply->GetAppearance().connectors.front();
        CircuitBinPart* part = supply->CreatePartAt(board->GetLayer(kBoardLayerParts),
                                                    board->HoleToPoint({row, column}) - CPoint16(leg.x, leg.y), 0);
        owned.emplace_back(part);
        if (part->PrepareDrop(board) && part->SetOnBoard(1))
            parts.emplace_back(part, board);
        column = static_cast<int16_t>(column + 3);
        if (column >= 28) {
            column = 0;
            row = static_cast<int16_t>(row + 3);
        }
        if (row >= 18) {
            row = 0;
            boards.push_back(std::make_unique<testsupport::TestBoard>());
        }
    }
    if (parts.size() < 150) {
        state.SkipWithError("the parts did not go on the boards");
        return;
    }
    for (auto& board : boards)
        board->SolveNow();
    for (auto _ : state) {
        for (auto& [part, board] : parts)
            part->UpdateAfterSolution(board->GetAnalyzer()->GetCircuitState());
        benchmark::ClobberMemory();
    }
    state.counters["parts"] = static_cast<double>(parts.size());
    state.counters["boards"] = static_cast<double>(boards.size());
    for (auto& entry : owned)
        entry->SetOnBoard(0);
    owned.clear();
}
BENCHMARK(BM_PostSolutionPass)->Unit(benchmark::kMicrosecond);

} // namespace
