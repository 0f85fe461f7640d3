// The idle lab: the whole program on the lab's screen (board, full bin,
// palette, help line, bubbles), nothing moving, ticked 60 times a second on
// a stepped clock; argument 1 with the pointer resting on the board. Counters: core_percent, the share of one core the idle
// lab costs at 60 ticks a second; worst_tick_ms, the longest tick seen.
// Runs on SDL's dummy video and audio drivers, with fresh user folders.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Engine/Core/HomeModule.h"
#include "Platform/Clock.h"
#include "Platform/CommandLine.h"
#include "Platform/EventLoop.h"
#include "Platform/MessageBox.h"
#include "Platform/VirtualKeys.h"
#include "Platform/Window.h"
#include "Visual/Base/VisualClock.h"
#include "WIN/COrvanApp.h"

namespace {

using Clock = std::chrono::steady_clock;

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

} // namespace
