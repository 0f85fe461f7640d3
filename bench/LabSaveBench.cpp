// SPDX-License-Identifier: GPL-3.0-or-later
// OK on the save screen with a full shelf: the child's container holds 150
// saved labs (a thumbnail, a name and a board record each, in slots 1 to
// 150), the board's new lab is dragged into slot 0, and OK writes it all:
// the trash emptied, the table reordered, the new lab's picture and board,
// the table and every name, in one batch and one replace of the file.
// Measured: OK alone (the container restored and the screen opened again
// between iterations). The whole program on SDL's dummy drivers, on a
// stepped clock whose sleeps carry the scripted pointer.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Engine/Core/CRscFile.h"
#include "Engine/Core/HomeModule.h"
#include "Platform/BinaryFile.h"
#include "Platform/Clock.h"
#include "Platform/CommandLine.h"
#include "Platform/EventLoop.h"
#include "Platform/MessageBox.h"
#include "Platform/VirtualKeys.h"
#include "Platform/Window.h"
#include "Ruvuzivi/Workbench/ElectricityModule.h"
#include "Ruvuzivi/Workbench/LabContainer.h"
#include "Ruvuzivi/Workbench/SaveButton.h"
#include "Ruvuzivi/Workbench/SaveSlotScreen.h"
#include "Ruvuzivi/Workbench/UserLabContainer.h"
#include "WIN/COrvanApp.h"

namespace {

namespace fs = std::filesystem;

// One moment of a scripted pointer: where the mouse is and whether the left button is down.
// BM_SaveOkWith150Labs queues these in ScriptedClock, which plays them back while the program
// sleeps, so a drag that waits on the clock sees the pointer move without a second thread.
struct Step {
    int16_t x, y;
    bool down;
};

class ScriptedClock : public platform::Clock {
public:
    explicit ScriptedClock(platform::Clock& under) : mUnder(under) {}
    uint64_t Milliseconds() override { return mUnder.Milliseconds(); }
    // At most one step is played per call, and only when the sleep crosses a boundary of a
    // sixtieth of a second. From 5000 ms (tick 300), a sleep of 10 ms stays in tick 300 and plays
    // nothing, while 17 ms reaches 5017 ms, tick 301, and plays one. A long sleep across several
    // ticks still plays just one.
    void Sleep(uint32_t ms) override
    {
        const uint64_t before = mUnder.Milliseconds() * 60 / 1000;
        mUnder.Sleep(ms);
        if (mUnder.Milliseconds() * 60 / 1000 != before && !steps.empty()) {
            platform::SetMousePosition(steps.front().x, steps.front().y);
            platform::SetKeyDown(platform::kVkLButton, steps.front().down);
            steps.pop_front();
        }
    }
    // Public so that each iteration can assign a fresh script, which also discards steps left over
    // from the last one.
    std::deque<Step> steps;

private:
    // Held by reference, so the wrapped clock must outlive this one.
    platform::Clock& mUnder;
};

// A file that can't be opened reads as an empty string.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Truncation matters here: the saved container may be longer than the seeded one, and its tail
// must not survive the restore.
void WriteAll(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// 150 labs in slots 1 to 150.
bool Seed()
{
    CRscFile rsc;
    if (OpenUserLabContainer(rsc, false) != 0)
        return false;
    // Slot 0 is left as initialised, since the loop fills from slot 1 on.
    LabSlotTable table{};
    // Four header bytes, then one byte per pixel: 16132 in all. The header carries width and
    // height in bytes 0 and 2.
    std::vector<uint8_t> picture(4 + 144 * 112);
    picture[0] = 144;
    picture[2] = 112;
    const std::vector<uint8_t> record(2400, 0x42);
    for (int16_t i = 0; i < 150; ++i) {
        // Lab 0 gets id 2000 in slot 1, lab 149 gets id 2149 in slot 150. The name, picture and
        // record of a lab share its id and differ by type.
        const int16_t id = static_cast<int16_t>(2000 + i);
        table[static_cast<size_t>(i + 1)] = SLabSlot{0, id};
        const std::string name = "lab number " + std::to_string(i);
        // Pixels stay within 34 to 213, and as i stays below 180, the shift by i makes each lab's
        // picture different.
        for (size_t p = 4; p < picture.size(); ++p)
            picture[p] = static_cast<uint8_t>(34 + (p + static_cast<size_t>(i)) % 180);
        if (rsc.AddResourceData(name.data(), static_cast<int32_t>(name.size()), kLabNameType, id) ||
            rsc.AddResourceData(picture.data(), static_cast<int32_t>(picture.size()), kLabThumbnailType, id) ||
            rsc.AddResourceData(record.data(), static_cast<int32_t>(record.size()), kLabDataType, id))
            return false;
    }
    const std::vector<uint8_t> bytes = EncodeLabSlotTable(table.data(), kLabSlotCount, ELabSlotOrder::kNative);
    return rsc.AddResourceData(bytes.data(), static_cast<int32_t>(bytes.size()), kLabSlotType, 2000) == 0;
}

void BM_SaveOkWith150Labs(benchmark::State& state)
{
    // A writable array, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/zaravi-bench-XXXXXX";
    const fs::path folder = mkdtemp(pattern);
    for (const char* sub : {"config", "data", "run"})
        fs::create_directories(folder / sub);
    // The environment has to be set before the window and engine start, as SDL reads its driver
    // names when it initialises.
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (folder / "run").c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::SetCommandLine("/LM");
    ResetHomeModule();
    // Answers every message box with Cancel, so none waits for a user. The previous handler is put
    // back at the end.
    const auto oldBoxes =
        platform::SetMessageBoxHandler([](const platform::MessageRequest&) { return platform::MessageAnswer::Cancel; });
    // Declared in order of dependence: destruction runs backwards, so the scope ends before the
    // clocks it refers to.
    platform::SteppedClock steps{5000};
    ScriptedClock clock{steps};
    platform::ScopedClock scoped{clock};
    platform::Window window;
    window.Create("bench");
    {
        // The inner block destroys the engine before the window is taken down.
        COrvanApp engine;
        engine.SetLocalResourceFolder(ZARAVI_TEST_DATA_DIR "/");
        engine.SetSoundPort(nullptr);
        engine.SafeInit();
        engine.SafePaint();
        // About two simulated seconds (120 x 17 ms) of ticks before the lab module is looked up.
        for (int i = 0; i < 120; ++i) {
            steps.Advance(17);
            engine.SafeTick();
        }
        ElectricityModule* lab = ElectricityModule::GetInstance();
        if (!lab || !Seed()) {
            state.SkipWithError("no lab or no container");
        } else {
            const fs::path path = UserLabContainerPath();
            const std::string seeded = ReadAll(path);
            for (auto _ : state) {
                state.PauseTiming();
                // Without the restore, the second iteration would start from a container that
                // already holds the 151st lab. It comes before the screen is opened.
                WriteAll(path, seeded);
                lab->GetSaveButton()->Execute(0);
                SaveSlotScreen* screen = lab->GetOpenSaveSlotScreen();
                if (!screen) {
                    state.SkipWithError("no save screen");
                    break;
                }
                const CRect16 from = screen->NewLabRect();
                const CRect16 to = screen->SlotRect(0);
                const int16_t fx = static_cast<int16_t>((from.left + from.right) / 2);
                const int16_t fy = static_cast<int16_t>((from.top + from.bottom) / 2);
                const int16_t tx = static_cast<int16_t>((to.left + to.right) / 2);
                const int16_t ty = static_cast<int16_t>((to.top + to.bottom) / 2);
                platform::SetMousePosition(fx, fy);
                platform::SetKeyDown(platform::kVkLButton, true);
                // The press is already set at the new lab's centre; the script holds the button
                // over slot 0 for two steps, then releases it there. It must be queued before
                // SpriteClick, since the placement is checked as soon as that returns.
                clock.steps = {{tx, ty, true}, {tx, ty, true}, {tx, ty, false}};
                engine.SetLastClick(fx, fy);
                lab->SpriteClick(screen->GetNewLabAnim(), 0);
                platform::SetKeyDown(platform::kVkLButton, false);
                if (!screen->NewLabPlaced()) {
                    state.SkipWithError("the new lab did not land");
                    break;
                }
                state.ResumeTiming();
                screen->Save();
                state.PauseTiming();
                lab->CloseSaveSlotScreen();
                // The timer has to be running again at the end of the loop body, because the next
                // iteration begins by pausing it.
                state.ResumeTiming();
            }
            // The last OK wrote all 151 labs.
            CRscFile check;
            LabSlotTable table{};
            // 150 seeded labs plus the new one; the table is read only if the container opens.
            if (OpenUserLabContainer(check, true) != 0 ||
                ReadLabSlotTable(check, 2000, ELabSlotOrder::kNative, &table) != 151)
                state.SkipWithError("the container was not written whole");
        }
        engine.Exit();
    }
    window.Destroy();
    platform::SetMessageBoxHandler(oldBoxes);
    platform::SetCommandLine("");
    fs::remove_all(folder);
}
// The count is fixed at 20, so the library doesn't choose it from the timed part alone, which
// leaves out the untimed restore and drag.
BENCHMARK(BM_SaveOkWith150Labs)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
