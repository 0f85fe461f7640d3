// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The running engine a test drives: its application `App` (a plain test
// application with the test's module table) on a stepped clock, with the
// stepped audio driver and the real display engine, reading its module
// files from a local resource folder in a fresh tree and its user files
// from fresh user folders. The test prepares the surroundings, writes its
// module files into the folder PrepareEngine returns, starts the engine,
// and stops it again in its tear-down.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>

#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Media/CEngineSound.h"
#include "Platform/AudioStepped.h"
#include "Platform/Clock.h"
#include "Platform/CommandLine.h"
#include "Platform/EventLoop.h"
#include "Platform/KeyboardState.h"
#include "Support/ModuleFiles.h"
#include "Support/TempFolder.h"

namespace testsupport {

template <typename App>
class EngineFixture : public ::testing::Test {
protected:
    // No pending events, every key up, no quit asked, the "/LM" command
    // line, and the stepped audio driver (kept in `audio` once the engine
    // opens it). Makes the local resource folder with module 0's (empty)
    // file and returns it, for the test's own module files.
    std::filesystem::path PrepareEngine()
    {
        platform::ClearEvents();
        platform::ReleaseAllKeys();
        platform::SetQuitPending(false);
        platform::SetCommandLine("/LM");
        mOldFactory = platform::SetAudioDriverFactory([this](const platform::AudioFormat& format) {
            auto driver = std::make_unique<platform::SteppedAudioDriver>(format);
            audio = driver.get();
            return std::unique_ptr<platform::AudioDriver>(std::move(driver));
        });
        mPrepared = true;
        const std::filesystem::path local = tree / "local";
        std::filesystem::create_directories(local);
        WriteModuleFile(local, 0, resfile::CResFileWriter{});
        return local;
    }
    // Starts the engine on the local folder with the display engine and the
    // sound port, paints the first frame and checks that module 1 runs.
    // Call it under ASSERT_NO_FATAL_FAILURE.
    void StartEngine(const std::filesystem::path& local)
    {
        app.SetLocalResourceFolder(local.string() + "/");
        app.SetDisplayPort(&display);
        app.SetSoundPort(&sound);
        app.Init();
        ASSERT_TRUE(app.IsInitComplete());
        app.SafePaint();
        ASSERT_TRUE(app.IsRunning());
        ASSERT_EQ(app.GetCurrentModule(), 1);
    }
    // Puts back what PrepareEngine changed; the engine has been stopped
    // (app.Exit) before.
    void RestoreSurroundings()
    {
        app.SetSoundPort(nullptr);
        if (mPrepared)
            platform::SetAudioDriverFactory(std::move(mOldFactory));
        mPrepared = false;
        platform::SetQuitPending(false);
        platform::SetCommandLine("");
        platform::ClearEvents();
        platform::ReleaseAllKeys();
    }
    // Stops the engine and puts the surroundings back.
    void StopEngine()
    {
        app.Exit();
        RestoreSurroundings();
    }

    // Moves the stepped clock on to the next engine tick; nothing of the
    // engine runs.
    void AdvanceToNextTick()
    {
        const uint32_t start = TimeInTicks();
        while (TimeInTicks() == start)
            clock.Advance(1);
    }
    // A pixel of the composed work page.
    uint8_t Work(int x, int y) { return display.GetWorkPage().GetPixelXY(x, y); }

    testsupport::ScopedUserFolders folders;
    testsupport::TempFolder tree;
    platform::SteppedClock clock{100000};
    platform::ScopedClock scoped{clock};
    platform::AudioDriverFactory mOldFactory;
    platform::SteppedAudioDriver* audio = nullptr;
    CDisplayEngine display;
    App app;
    CEngineSound sound{app};

private:
    bool mPrepared = false;
};

} // namespace testsupport
