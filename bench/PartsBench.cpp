// The parts bin of the lab module in the data folder: loading the
// free-build list (every entry's supply through the factory, its top part
// and the category buttons) and clearing it again. The category buttons
// are hidden before each clear, so the clear's slide (two waits of six
// ticks) is not measured.
#include <benchmark/benchmark.h>

#include <string>

#include "Engine/Core/CResourceHost.h"
#include "Engine/Core/ModuleJumpTable.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Ruvuzivi/Parts/CircuitPartInventory.h"
#include "Visual/Base/EDirector.h"
#include "Visual/EObjectCORE.h"
#include "Visual/InventoryGroup.h"

namespace {

struct Lab {
    CResourceHost host;
    CDisplayEngine display;
    ModuleJumpTable table;
    EObjectCORE* module = nullptr;
    EDirector* root = nullptr;
    Lab()
    {
        host.SetResourcePath(std::string(ZARAVI_TEST_DATA_DIR) + "/");
        host.SetCurrentModule(2);
        host.OpenModuleResFile(2, false);
        display.CreateScreen(640, 480);
        module = new EObjectCORE(&table, nullptr, 0);
        root = new EDirector(nullptr);
        module->QueueDirector(root);
        module->RunDeferredAction();
    }
    ~Lab()
    {
        delete module;
        display.DestroyScreen();
        display.FreeStaticsAndSprites();
    }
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

} // namespace
