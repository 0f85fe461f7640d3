// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The whole program on the dummy drivers, started as the shell starts it
// ("/LM"): fresh user folders, a stepped clock, a window, the content of
// the build's data folder, no sound, and message boxes answered Cancel
// unless a fixture sets another answer (their texts kept). Events, keys, the command line and the screen
// palette start fresh and are put back afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Core/CPoint16.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/HomeModule.h"
#include "Platform/Clock.h"
#include "Platform/CommandLine.h"
#include "Platform/EventLoop.h"
#include "Platform/Input.h"
#include "Platform/MessageBox.h"
#include "Platform/PaletteDevice.h"
#include "Platform/Window.h"
#include "Support/TempFolder.h"
#include "WIN/COrvanApp.h"

namespace wintest {

class WholeProgram : public ::testing::Test {
protected:
    WholeProgram()
    {
        platform::ClearEvents();
        platform::ReleaseAllKeys();
        platform::SetQuitPending(false);
        platform::SetCommandLine("/LM");
        ResetHomeModule();
        platform::DisplayPalette() = platform::PaletteDevice();
        mOldBoxes = platform::SetMessageBoxHandler([this](const platform::MessageRequest& r) {
            shown.push_back(r.text);
            return answer;
        });
        engine.SetLocalResourceFolder(ZARAVI_TEST_DATA_DIR "/");
        engine.SetSoundPort(nullptr);
        window.Create("Zaravi");
    }
    // The program ends here rather than in the destructor, so that what a
    // test fixture installs on top (a trace sink) still sees it end.
    void TearDown() override
    {
        engine.Exit();
        window.Destroy();
    }
    ~WholeProgram() override
    {
        platform::SetMessageBoxHandler(mOldBoxes);
        platform::SetCommandLine("");
        platform::SetQuitPending(false);
        platform::ClearEvents();
        platform::DisplayPalette() = platform::PaletteDevice();
    }

    // n engine ticks, each of a new 1/60 second of the stepped clock.
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            const uint32_t start = TimeInTicks();
            while (TimeInTicks() == start)
                clock.Advance(1);
            engine.SafeTick();
        }
    }
    // A click of the left button at a point, three ticks for what it
    // starts, then a paint.
    void Click(CPoint16 at)
    {
        platform::SetMousePosition(at.x, at.y);
        engine.SafeMouseDownAt(at);
        Ticks(3);
        engine.SafePaint();
    }

    testsupport::ScopedUserFolders folders;
    platform::SteppedClock clock{5000};
    platform::ScopedClock scopedClock{clock};
    std::vector<std::string> shown;
    platform::MessageAnswer answer = platform::MessageAnswer::Cancel;
    platform::Window window;
    COrvanApp engine;

private:
    platform::MessageBoxHandler mOldBoxes;
};

} // namespace wintest
