#pragma once
// A running engine for the screens' tests: a plain application on a
// stepped clock with module 1's file written for the test, the module's
// visuals and idle list current, and a scripted mouse. Each module tick
// (every engine tick, also inside the modal loops' waits) takes the next
// step of the script (where the pointer is and whether the button is held)
// and runs the idle list.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/ResFileFormat.h"
#include "Engine/Display/AnimCalls.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/SpriteCalls.h"
#include "Engine/Display/SpriteFormat.h"
#include "Engine/Media/CEngineSound.h"
#include "Platform/AudioStepped.h"
#include "Platform/Clock.h"
#include "Platform/CommandLine.h"
#include "Platform/EventLoop.h"
#include "Platform/KeyboardState.h"
#include "Platform/VirtualKeys.h"
#include "Support/PlainApp.h"
#include "Support/TempFolder.h"
#include "Visual/Base/EIdleList.h"
#include "Visual/Base/EIdler.h"
#include "Visual/ECursorManager.h"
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
    // The module's origin on the screen: steps are in module coordinates.
    CPoint16 origin{0, 0};
    // Called at each module tick after the step is applied.
    std::function<void()> onTick;
    int ticks = 0;
};

inline SScript& Script()
{
    static SScript script;
    return script;
}

inline void ApplyNextStep()
{
    SScript& s = Script();
    ++s.ticks;
    if (!s.steps.empty()) {
        const SMouseStep step = s.steps.front();
        s.steps.pop_front();
        platform::SetMousePosition(step.x + s.origin.x, step.y + s.origin.y);
        platform::SetKeyDown(platform::kVkLButton, step.down);
    }
    if (s.onTick)
        s.onTick();
}

// The module's tick: the script's step, then the idle list, as a module
// object's pump runs it.
inline void OnModuleTick()
{
    ApplyNextStep();
    RunIdlers();
}

// Instruction 16 of an item's animation: the item's notification.
inline void OnAnimInstruction(CCorAnim* anim, int32_t value)
{
    if (auto* item = static_cast<EVisualItem*>(GetAnimUserData(anim)))
        item->Notify(static_cast<int16_t>(value));
}

inline ModuleJumpTable& Table()
{
    static ModuleJumpTable t = [] {
        ModuleJumpTable table;
        table.tick = OnModuleTick;
        table.animInstruction = OnAnimInstruction;
        return table;
    }();
    return t;
}

class ScreenApp : public coretest::PlainApp {
public:
    ModuleJumpTable* ApplicationJumpTable(unsigned module) override { return module == 1 ? &Table() : nullptr; }
    int16_t GetSampleRate() override { return 22050; }
};

inline std::vector<uint8_t> Filled(int w, int h, uint8_t colour)
{
    return std::vector<uint8_t>(static_cast<size_t>(spriteres::RowBytes(w)) * static_cast<size_t>(h), colour);
}

// Pixels of a w x h picture, rows padded to 4 bytes, each (x, y) given by f.
template <typename F>
std::vector<uint8_t> Pixels(int w, int h, F f)
{
    const int rowBytes = spriteres::RowBytes(w);
    std::vector<uint8_t> p(static_cast<size_t>(rowBytes) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p[static_cast<size_t>(y * rowBytes + x)] = f(x, y);
    return p;
}

class ScreenFixture : public ::testing::Test {
protected:
    // The test adds its resources to `writer` before calling Start.
    void Start()
    {
        Script() = SScript{};
        platform::ClearEvents();
        platform::ReleaseAllKeys();
        platform::SetQuitPending(false);
        platform::SetCommandLine("/LM");
        mOldFactory = platform::SetAudioDriverFactory([this](const platform::AudioFormat& format) {
            auto driver = std::make_unique<platform::SteppedAudioDriver>(format);
            audio = driver.get();
            return std::unique_ptr<platform::AudioDriver>(std::move(driver));
        });
        const std::filesystem::path local = tree / "local";
        std::filesystem::create_directories(local);
        Write(local, 0, resfile::CResFileWriter{});
        Write(local, 1, writer);
        app.SetLocalResourceFolder(local.string() + "/");
        app.SetDisplayPort(&display);
        app.SetSoundPort(&sound);
        app.Init();
        ASSERT_TRUE(app.IsInitComplete());
        app.SafePaint();
        ASSERT_TRUE(app.IsRunning());
        ASSERT_EQ(app.GetCurrentModule(), 1);
        mPreviousVisuals = EModuleVisuals::SetCurrent(&visuals);
        mPreviousIdle = EIdleList::SetCurrent(&idle);
        cursors = std::make_unique<ECursorManager>(0, 0);
        Script().origin = CPoint16(static_cast<int16_t>(app.GetModuleOriginX()), static_cast<int16_t>(app.GetModuleOriginY()));
        mStarted = true;
    }
    void TearDown() override
    {
        if (mStarted) {
            cursors.reset();
            EIdleList::SetCurrent(mPreviousIdle);
            EModuleVisuals::SetCurrent(mPreviousVisuals);
            app.Exit();
            app.SetSoundPort(nullptr);
            platform::SetAudioDriverFactory(std::move(mOldFactory));
        }
        Script() = SScript{};
        platform::SetQuitPending(false);
        platform::SetCommandLine("");
        platform::ClearEvents();
        platform::ReleaseAllKeys();
    }
    static void Write(const std::filesystem::path& folder, int module, const resfile::CResFileWriter& w)
    {
        const std::vector<uint8_t> bytes = w.Build();
        testsupport::WriteText(folder / ("Zaravi" + std::to_string(module) + ".res"),
                               std::string(bytes.begin(), bytes.end()));
    }
    void AddPicture(int16_t local, int w, int h, const std::vector<uint8_t>& pixels)
    {
        writer.Add(restag::kSPR, static_cast<uint16_t>(1000 + local), spriteres::EncodeSprite(w, h, pixels, true));
    }
    // The button goes down at the point (the click the modal loop starts
    // from), then the script runs one step per tick. Module coordinates.
    void PressAt(int16_t x, int16_t y, std::initializer_list<SMouseStep> then)
    {
        const CPoint16 o = Script().origin;
        app.SetLastClick(x + o.x, y + o.y);
        platform::SetMousePosition(x + o.x, y + o.y);
        platform::SetKeyDown(platform::kVkLButton, true);
        for (const SMouseStep& s : then)
            Script().steps.push_back(s);
    }
    // Runs engine ticks (each one takes a script step).
    void Ticks(int n) { Wait(static_cast<uint32_t>(n)); }
    // A pixel of the composed work page, at a module point.
    uint8_t WorkAt(int x, int y)
    {
        const CPoint16 o = Script().origin;
        return display.GetWorkPage().GetPixelXY(x + o.x, y + o.y);
    }

    resfile::CResFileWriter writer;
    testsupport::ScopedUserFolders folders;
    testsupport::TempFolder tree;
    platform::SteppedClock clock{100000};
    platform::ScopedClock scoped{clock};
    platform::AudioDriverFactory mOldFactory;
    platform::SteppedAudioDriver* audio = nullptr;
    CDisplayEngine display;
    ScreenApp app;
    CEngineSound sound{app};
    EModuleVisuals visuals;
    EIdleList idle;
    std::unique_ptr<ECursorManager> cursors;

private:
    EModuleVisuals* mPreviousVisuals = nullptr;
    EIdleList* mPreviousIdle = nullptr;
    bool mStarted = false;
};

} // namespace screentest
