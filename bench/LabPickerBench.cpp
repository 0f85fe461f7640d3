// SPDX-License-Identifier: GPL-3.0-or-later
// The lab picker opening a container of 150 labs, each with its picture
// and name: the whole program on the lab's screen, the child's own
// container written beside the program's settings, and the picker built
// on it (the panel, 50 rows of entries with their name boxes, every
// picture read and decoded) and shown. Closing it is not measured.
// Counter: worst_ms, the slowest opening. Runs on SDL's dummy video and
// audio drivers, with fresh user folders.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Engine/Core/HomeModule.h"
#include "Engine/Core/RscFileFormat.h"
#include "Platform/Clock.h"
#include "Platform/CommandLine.h"
#include "Platform/MessageBox.h"
#include "Platform/Window.h"
#include "Ruvuzivi/Workbench/COpenScrollLab.h"
#include "Ruvuzivi/Workbench/ElectricityModule.h"
#include "Ruvuzivi/Workbench/LabContainer.h"
#include "Ruvuzivi/Workbench/LabThumbnail.h"
#include "Ruvuzivi/Workbench/LabsButton.h"
#include "WIN/COrvanApp.h"

namespace {

using Clock = std::chrono::steady_clock;

// Builds a synthetic container of labs in memory, writes it to the path the program reports for
// the user's container, and times the picker opening on it. The benchmark first points the user
// folders and SDL at throwaway settings, then starts the engine and lets it run before the file is
// written. Each round opens the picker, runs one engine tick, reads the real clock, checks the
// last entry and closes the picker again. Folders, command line and message box handler are
// process-wide, so they are set before the engine exists.
constexpr int kLabs = 150;

// Each lab's name, picture and data share one id, which its slot also holds; ids run from 1, so
// index 149 is lab 150.
std::vector<uint8_t> Container()
{
    rscfile::CRscFileWriter writer;
    std::vector<SLabSlot> slots(kLabs);
    for (int i = 0; i < kLabs; ++i) {
        const auto id = static_cast<int16_t>(i + 1);
        slots[static_cast<size_t>(i)].labId = id;
        const std::string name = "My lab number " + std::to_string(id);
        writer.Add(kLabNameType, id, std::vector<uint8_t>(name.begin(), name.end()));
        // Four bytes for the size, then one byte per pixel.
        std::vector<uint8_t> picture(4 + static_cast<size_t>(kLabThumbnailWidth) * kLabThumbnailHeight);
        rscfile::EncodeThumbnailSize(kLabThumbnailWidth, kLabThumbnailHeight, picture.data());
        // Values stay within 24 to 223 and shift with the lab: the first pixel (p = 4) is 52 in
        // lab index 0 and 53 in index 1.
        for (size_t p = 4; p < picture.size(); ++p)
            picture[p] = static_cast<uint8_t>(24 + (p * 7 + static_cast<size_t>(i)) % 200);
        writer.Add(kLabThumbnailType, id, picture);
        writer.Add(kLabDataType, id, std::vector<uint8_t>(400, static_cast<uint8_t>(i)));
    }
    writer.Add(kLabSlotType, kLabContainerNumber, EncodeLabSlotTable(slots.data(), kLabs, ELabSlotOrder::kNative));
    return writer.Build();
}

void BM_OpenPickerOn150Labs(benchmark::State& state)
{
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/zaravi-bench-picker-XXXXXX";
    const std::filesystem::path home = mkdtemp(pattern);
    for (const char* sub : {"config", "data", "run"})
        std::filesystem::create_directories(home / sub);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::SetCommandLine("/LM");
    ResetHomeModule();
    // Answers every message box at once, so none waits for a user.
    const auto oldBoxes =
        platform::SetMessageBoxHandler([](const platform::MessageRequest&) { return platform::MessageAnswer::Cancel; });
    platform::SteppedClock clock{5000};
    platform::ScopedClock scoped{clock};
    platform::Window window;
    // The inner scope destroys the engine before the window goes.
    window.Create("bench");
    {
        COrvanApp engine;
        engine.SetLocalResourceFolder(ZARAVI_TEST_DATA_DIR "/");
        engine.SetSoundPort(nullptr);
        engine.SafeInit();
        engine.SafePaint();
        ElectricityModule* lab = ElectricityModule::GetInstance();
        if (engine.GetCurrentModule() != 2 || !lab) {
            state.SkipWithError("the lab did not start");
        } else {
            // 120 ticks of 17 ms, about two seconds of stepped time, pass before anything is
            // measured.
            for (int i = 0; i < 120; ++i) {
                clock.Advance(17);
                engine.SafeTick();
            }
            const std::vector<uint8_t> bytes = Container();
            const std::filesystem::path path = LabContainer::UserContainerPath();
            std::filesystem::create_directories(path.parent_path());
            // The temporary stream closes at the end of this statement, so the file is complete
            // before the picker opens.
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            double worst = 0;
            for (auto _ : state) {
                const auto start = Clock::now();
                OpenLabPicker(lab, LabContainer::EKind::kUser);
                clock.Advance(17);
                engine.SafeTick();
                const double took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                worst = std::max(worst, took);
                // Manual time is given in seconds, hence the division.
                state.SetIterationTime(took / 1000.0);
                COpenScrollLab* picker = lab->GetOpenLabPicker();
                // Index 149 must hold lab 150, otherwise the timing would not be for the full
                // list.
                if (!picker || picker->GetEntryLab(kLabs - 1) != kLabs) {
                    state.SkipWithError("the picker did not show the labs");
                    break;
                }
                // Sent after the time was taken, so closing stays out of the figure and the next
                // round opens afresh.
                lab->Key(27, 0);
            }
            state.counters["worst_ms"] = worst;
        }
        engine.Exit();
    }
    window.Destroy();
    platform::SetMessageBoxHandler(oldBoxes);
    platform::SetCommandLine("");
    std::error_code ignored;
    // With an error code passed, a failed removal does not throw.
    std::filesystem::remove_all(home, ignored);
}
BENCHMARK(BM_OpenPickerOn150Labs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
