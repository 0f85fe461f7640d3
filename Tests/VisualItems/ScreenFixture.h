// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A running engine for the screens' tests: a plain application on a
// stepped clock with module 1's file written for the test and built by a
// module object, as the lab is, and a scripted mouse. The module's root
// director takes the next step of the script at its first pump in every
// engine tick (the engine's tick pumps it, and so does every pass of a
// modal loop): where the pointer is and whether the button is held; then
// it pumps as every director does (hover tracking, the idle list). Keys
// go to a hook the test may set, as a screen hands them to its fields.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <vector>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/ResFileFormat.h"
#include "Engine/Display/AnimCalls.h"
#include "Engine/Display/MouseCalls.h"
#include "Engine/Display/SpriteCalls.h"
#include "Engine/Display/SpriteFormat.h"
#include "Platform/KeyboardState.h"
#include "Platform/VirtualKeys.h"
#include "Support/EngineFixture.h"
#include "Support/ModuleFiles.h"
#include "Support/PlainApp.h"
#include "Visual/Base/EDirector.h"
#include "Visual/EDirectorRouting.h"
#include "Visual/EObjectCORE.h"
#include "Visual/EVisualItem.h"
#include "Visual/EVisualLayer.h"

namespace screentest {

// One step of the scripted mouse.
struct SMouseStep {
    int16_t x;
    int16_t y;
    bool down;
};

struct SScript {
    std::deque<SMouseStep> steps;
    // Called at each module tick after the step is applied.
    std::function<void()> onTick;
    int ticks = 0;
    uint32_t lastTick = 0;
};

inline SScript& Script()
{
    static SScript script;
    return script;
}

// At most once per engine tick (a modal loop pumps the director itself and
// then again through the engine's tick).
inline void ApplyNextStep()
{
    SScript& s = Script();
    const uint32_t now = TickCount();
    if (s.ticks > 0 && now == s.lastTick)
        return;
    s.lastTick = now;
    ++s.ticks;
    if (!s.steps.empty()) {
        const SMouseStep step = s.steps.front();
        s.steps.pop_front();
        platform::SetMousePosition(step.x, step.y);
        platform::SetKeyDown(platform::kVkLButton, step.down);
    }
    if (s.onTick)
        s.onTick();
}

// The module's root director: the script's step, then the pump.
class ScriptDirector : public EDirector {
public:
    ScriptDirector() : EDirector(nullptr) {}
    void Pump() override
    {
        ApplyNextStep();
        EDirector::Pump();
    }
    void Command(int16_t code, intptr_t) override { commands.push_back(code); }
    // Keys go to the test's hook when it set one, as a screen hands them to
    // its text fields.
    int16_t Key(int16_t key, int16_t modifiers) override
    {
        return onKey ? onKey(key, modifiers) : EDirector::Key(key, modifiers);
    }
    std::vector<int16_t> commands;
    std::function<int16_t(int16_t key, int16_t modifiers)> onKey;
};

class ScreenModule : public EObjectCORE {
public:
    ScreenModule() : EObjectCORE(GetCoreApp()->GetModuleDescriptor(), nullptr, InSubModule()), root(new ScriptDirector)
    {
        QueueDirector(root);
    }
    ScriptDirector* root;
};

inline ScreenModule* gModule = nullptr;

inline void CreateModule()
{
    gModule = new ScreenModule;
    EndWatchCursor();
}

inline ModuleJumpTable& Table()
{
    static ModuleJumpTable t;
    return t;
}

class ScreenApp : public coretest::PlainApp {
public:
    ModuleJumpTable* ApplicationJumpTable(unsigned module) override { return module == 1 ? &Table() : nullptr; }
    int16_t GetSampleRate() override { return 22050; }
};

using testsupport::Filled;
using testsupport::Pixels;

class ScreenFixture : public testsupport::EngineFixture<ScreenApp> {
protected:
    // The test adds its resources to `writer` before calling Start.
    void Start()
    {
        Script() = SScript{};
        Table() = ModuleJumpTable{};
        Table().create = CreateModule;
        const std::filesystem::path local = PrepareEngine();
        // The module's origin at the screen's corner: module points are
        // screen points.
        writer.Add(MakeResTag("PNT"), 1000, std::vector<uint8_t>(4, 0));
        testsupport::WriteModuleFile(local, 1, writer);
        ASSERT_NO_FATAL_FAILURE(StartEngine(local));
        mStarted = true;
        ASSERT_NE(gModule, nullptr);
        ASSERT_EQ(GetCurrentModule(), gModule);
        ASSERT_EQ(GetCurrentDirector(), gModule->root);
        ASSERT_TRUE(IsModuleStarted());
        ASSERT_EQ(app.GetModuleOriginX(), 0);
    }
    void TearDown() override
    {
        if (mStarted) {
            app.Exit();
            EXPECT_EQ(GetCurrentModule(), nullptr);
        }
        Script() = SScript{};
        RestoreSurroundings();
    }
    void AddPicture(int16_t local, int w, int h, const std::vector<uint8_t>& pixels)
    {
        writer.Add(restag::kSPR, static_cast<uint16_t>(1000 + local), spriteres::EncodeSprite(w, h, pixels, true));
    }
    // The button goes down at the point (the click the modal loop starts
    // from), then the script runs, each step held for `hold` ticks: a pass
    // of a modal loop may take more than one tick (a move it waits for),
    // and a pointer that rests a moment is seen wherever the pass falls.
    void PressAt(int16_t x, int16_t y, std::initializer_list<SMouseStep> then, int hold = 3)
    {
        app.SetLastClick(x, y);
        platform::SetMousePosition(x, y);
        platform::SetKeyDown(platform::kVkLButton, true);
        Script().steps.clear(); // what an earlier script left
        for (const SMouseStep& s : then)
            for (int i = 0; i < hold; ++i)
                Script().steps.push_back(s);
    }
    // Runs engine ticks (each one takes a script step).
    void Ticks(int n) { Wait(static_cast<uint32_t>(n)); }

    resfile::CResFileWriter writer;
    // The module's visuals (layers, hover state, the mouse-over handler).
    EModuleVisuals& Visuals() { return gModule->GetVisuals(); }

private:
    bool mStarted = false;
};

} // namespace screentest
