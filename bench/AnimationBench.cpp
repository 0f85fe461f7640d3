// SPDX-License-Identifier: GPL-3.0-or-later
// One engine tick with 200 scripted animations: every animation runs its
// program (a sprite change, a move, a wait, and a loop back), each
// instruction servicing the sound manager as the interpreter does, and
// the animation layer then draws the dirty list into the work page and
// presents it. Counter core_percent: the share of one core this costs at
// 60 ticks a second. Runs on SDL's dummy video driver and a silent audio
// driver.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "Engine/Core/CResourceHost.h"
#include "Engine/Display/CAnimList.h"
#include "Engine/Display/CDibG.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/CSprite.h"
#include "Engine/Display/CSpriteHash.h"
#include "Engine/Media/CSoundMgr.h"
#include "Platform/AudioStepped.h"
#include "Platform/Clock.h"
#include "Platform/Window.h"

namespace {

constexpr int kW = 640, kH = 480;
using Clock = std::chrono::steady_clock;

class NoFiles : public CSoundHost {
public:
    CResMgr* GetResMgr(int32_t) override { return nullptr; }
    bool OpenModuleResFile(int32_t) override { return false; }
    void CloseModuleResFile(int32_t) override {}
};

struct Engine {
    Engine()
    {
        InitDIBSystem("", true, 0);
        platform::SetAudioDriverFactory([](const platform::AudioFormat& format) {
            return std::unique_ptr<platform::AudioDriver>(std::make_unique<platform::SteppedAudioDriver>(format));
        });
        sound = std::make_unique<CSoundMgr>(&soundHost);
        SetSoundMgr(sound.get());
        sound->Init(nullptr, SWaveFormat{});
        host.SetCurrentModule(1);
        window.Create("bench");
        display.CreateScreen(kW, kH);
        COffScreen& bg = display.GetBackgroundPage();
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                bg.SetPixelXY(x, y, static_cast<uint8_t>(10 + (x + y) % 236));
        // Two frames of a 32 x 32 transparent ball.
        for (int32_t id : {1500, 1501}) {
            CSprite* s = display.GetSpriteTable()->GetSprite(id, false);
            s->Create(32, 32);
            s->SetTransparent(true);
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    s->Bits()[y * s->GetSpriteRowBytes() + x] =
                        (x - 16) * (x - 16) + (y - 16) * (y - 16) < 196 ? static_cast<uint8_t>(20 + x + id % 2) : 0;
        }
    }
    ~Engine()
    {
        display.GetAnimList()->DestroyAll();
        display.DestroyScreen();
        SetSoundMgr(nullptr);
    }
    platform::SteppedClock clock{100000};
    platform::ScopedClock scoped{clock};
    CResourceHost host;
    NoFiles soundHost;
    std::unique_ptr<CSoundMgr> sound;
    platform::Window window;
    CDisplayEngine display;
};

void BM_TickWith200Animations(benchmark::State& state)
{
    Engine e;
    CAnimList& list = *e.display.GetAnimList();
    for (int i = 0; i < 200; ++i) {
        CCorAnim* a = list.NewAnim(1500, {(i * 97) % (kW - 40), (i * 61) % (kH - 40)});
        // Every tick: the other frame, a step right and back, one tick's
        // wait, and round again.
        a->AddInstruction(CAnimInstr::kRelativeSprite, 1);
        a->AddInstructionXY(CAnimInstr::kMoveBy, 2, 0);
        a->AddInstruction(CAnimInstr::kWait, 1);
        a->AddInstruction(CAnimInstr::kRelativeSprite, -1);
        a->AddInstructionXY(CAnimInstr::kMoveBy, -2, 0);
        a->AddInstruction(CAnimInstr::kWait, 1);
        a->AddInstruction(CAnimInstr::kRestart, 0);
    }
    Clock::duration spent{};
    for (auto _ : state) {
        e.clock.Advance(17);
        const auto start = Clock::now();
        e.display.AnimateAndUpdate();
        benchmark::ClobberMemory();
        spent += Clock::now() - start;
    }
    const double seconds = std::chrono::duration<double>(spent).count() / static_cast<double>(state.iterations());
    state.counters["core_percent"] = seconds * 60.0 * 100.0;
}
BENCHMARK(BM_TickWith200Animations)->Unit(benchmark::kMicrosecond);

} // namespace
