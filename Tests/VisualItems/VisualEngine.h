#pragma once
// A running engine for the visual items: the plain test application on the
// stepped clock with clock-driven audio, one module whose file the test
// fills, whose tick entry runs the idle list, whose notification entry
// hands instruction 16 to the animation's item and whose click entry calls
// the test's handler; the module's layers and cache are installed as the
// current ones. Ticks move the clock one engine tick at a time, and the
// composed work page is read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/ResFileFormat.h"
#include "Engine/Display/AnimCalls.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/SpriteFormat.h"
#include "Engine/Media/CEngineSound.h"
#include "Platform/AudioStepped.h"
#include "Platform/Clock.h"
#include "Platform/CommandLine.h"
#include "Platform/EventLoop.h"
#include "Platform/KeyboardState.h"
#include "Support/PlainApp.h"
#include "Support/TempFolder.h"
#include "Visual/Base/EIdler.h"
#include "Visual/EVisualItem.h"
#include "Visual/EVisualLayer.h"

namespace visualtest {

namespace fs = std::filesystem;

inline std::function<void(CPoint16)> gClick;
inline std::function<void()> gTick;

inline ModuleJumpTable MakeTable()
{
    ModuleJumpTable t;
    t.tick = [] {
        RunIdlers();
        if (gTick)
            gTick();
    };
    t.animInstruction = [](CCorAnim* anim, int32_t value) {
        if (EVisualItem* item = GetAnimItem(anim))
            item->Notify(static_cast<int16_t>(value));
    };
    t.click = [](CPoint16 p) -> int16_t {
        if (gClick)
            gClick(p);
        return 1;
    };
    return t;
}
inline ModuleJumpTable gTable = MakeTable();

class App : public coretest::PlainApp {
public:
    ModuleJumpTable* ApplicationJumpTable(unsigned module) override { return module == 1 ? &gTable : nullptr; }
    int16_t GetSampleRate() override { return 22050; }
};

inline void Put16(std::vector<uint8_t>& v, int32_t x)
{
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
inline void Put32(std::vector<uint8_t>& v, int32_t x)
{
    Put16(v, x);
    Put16(v, x >> 16);
}

// A w x h sprite of one palette index, rows padded as the format wants.
inline std::vector<uint8_t> SolidSprite(int w, int h, uint8_t index)
{
    const int rowBytes = spriteres::RowBytes(w);
    std::vector<uint8_t> p(static_cast<size_t>(rowBytes) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p[static_cast<size_t>(y * rowBytes + x)] = index;
    return spriteres::EncodeSprite(w, h, p, true);
}

class Engine : public ::testing::Test {
protected:
    // The test adds its module's resources (full ids, module 1: 1000 + local).
    virtual void AddResources(resfile::CResFileWriter&) {}

    void SetUp() override
    {
        gClick = nullptr;
        gTick = nullptr;
        platform::ClearEvents();
        platform::ReleaseAllKeys();
        platform::SetQuitPending(false);
        platform::SetCommandLine("/LM");
        mOldFactory = platform::SetAudioDriverFactory([this](const platform::AudioFormat& format) {
            auto driver = std::make_unique<platform::SteppedAudioDriver>(format);
            audio = driver.get();
            return std::unique_ptr<platform::AudioDriver>(std::move(driver));
        });
        const fs::path local = tree / "local";
        fs::create_directories(local);
        Write(local, 0, resfile::CResFileWriter{});
        resfile::CResFileWriter w;
        std::vector<uint8_t> origin;
        Put16(origin, 0);
        Put16(origin, 0);
        w.Add(MakeResTag("PNT"), 1000, origin);
        AddResources(w);
        Write(local, 1, w);
        app.SetLocalResourceFolder(local.string() + "/");
        app.SetDisplayPort(&display);
        app.SetSoundPort(&sound);
        app.Init();
        ASSERT_TRUE(app.IsInitComplete());
        app.SafePaint();
        ASSERT_TRUE(app.IsRunning());
        ASSERT_EQ(app.GetCurrentModule(), 1);
        mPreviousVisuals = EModuleVisuals::SetCurrent(&visuals);
        Tick();
        background = Work(600, 400);
    }
    void TearDown() override
    {
        gClick = nullptr;
        gTick = nullptr;
        EModuleVisuals::SetCurrent(mPreviousVisuals);
        app.Exit();
        app.SetSoundPort(nullptr);
        platform::SetAudioDriverFactory(std::move(mOldFactory));
        platform::SetQuitPending(false);
        platform::SetCommandLine("");
        platform::ClearEvents();
    }
    static void Write(const fs::path& folder, int module, const resfile::CResFileWriter& writer)
    {
        const std::vector<uint8_t> bytes = writer.Build();
        testsupport::WriteText(folder / ("Zaravi" + std::to_string(module) + ".res"),
                               std::string(bytes.begin(), bytes.end()));
    }

    // One engine tick: the clock moves to the next tick, the module's tick
    // entry runs the idlers, the animations step and the screen is composed.
    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            Wait(1);
    }
    uint32_t Now() const { return TickCount(); }
    uint8_t Work(int x, int y) { return display.GetWorkPage().GetPixelXY(x, y); }
    // How many pixels of the rect on the work page are not the background.
    int Shown(const CRect16& r)
    {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += Work(x, y) != background ? 1 : 0;
        return n;
    }

    testsupport::ScopedUserFolders folders;
    testsupport::TempFolder tree;
    platform::SteppedClock clock{100000};
    platform::ScopedClock scoped{clock};
    platform::AudioDriverFactory mOldFactory;
    platform::SteppedAudioDriver* audio = nullptr;
    CDisplayEngine display;
    App app;
    CEngineSound sound{app};
    EModuleVisuals visuals;
    EModuleVisuals* mPreviousVisuals = nullptr;
    uint8_t background = 0;
};

} // namespace visualtest
