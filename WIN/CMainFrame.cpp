// SPDX-License-Identifier: GPL-3.0-or-later
#include "WIN/CMainFrame.h"

#include <cstdio>
#include <string>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Display/CDibG.h"
#include "Platform/CommandLine.h"
#include "Platform/EventLoop.h"
#include "Platform/MessageBox.h"
#include "Platform/Paths.h"
#include "Platform/Settings.h"
#include "WIN/CTlxApp.h"
#include "WIN/CTrellisView.h"

// The bitmaps draw through the display's palette, without WinG.
CMainFrame::CMainFrame()
{
    InitDIBSystem("Brivel is profiling your display for optimum performance!", true, 0);
    SetDibColorUsage(kDibPalColors);
}

CMainFrame::~CMainFrame()
{
    DestroyWindow();
    ShutdownDIBSystem();
}

bool CMainFrame::LoadFrame()
{
    CCoreApp* app = GetCoreApp();
    const std::string title = app ? app->GetTitle() : "Zaravi";
    // Without a window nothing could ever be shown or closed: the start fails.
    if (!mWindow.Create(title, platform::kScreenWidth, platform::kScreenHeight))
        return false;
    if (!platform::CommandLineHas("/DEBUG") && !platform::CommandLineHas("/debug"))
        HideTaskbar(true);
    mView = std::make_unique<CTrellisView>();
    return mView->OnCreate() == 0;
}

void CMainFrame::ShowWindow() { mWindow.Show(); }

void CMainFrame::OnAppExit()
{
    if (CTlxApp* app = GetTlxApp())
        app->Quit();
    // No launcher window exists on this system to be told of the exit.
}

void CMainFrame::OnCommand(int id)
{
    if (id == kIdAppExit)
        OnAppExit();
    // kIdNothing (Ctrl+D) does nothing.
}

void CMainFrame::OnLButtonDown(CPoint16 point)
{
    if (CCoreApp* app = GetCoreApp())
        app->SafeMouseDown(point);
}

bool CMainFrame::OnEraseBkgnd() { return true; }

bool CMainFrame::DisplayModeChangeAllowed()
{
    auto isOff = [](const std::string& v) { return platform::EqualsNoCase(v, "OFF"); };
    if (isOff(platform::Registry::User().GetString("Software\\Brivel", "AUTORESIZE").value_or("")))
        return false;
    if (isOff(platform::IniFile::Named("BRIVEL.INI").GetString("COMMON", "AUTORESIZE", "ON")))
        return false;
    if (platform::CommandLineHas("/R") || platform::CommandLineHas("/r"))
        return false;
    return true;
}

void CMainFrame::OnActivateApp(bool active)
{
    // The window system tells of each change once.
    if (active == mActive)
        return;
    mActive = active;
    CCoreApp* app = GetCoreApp();
    if (active && app && app->IsRunning())
        mWindow.Invalidate();
    if (app && app->GetSoundPort())
        app->GetSoundPort()->OnActivateApp(active);
    // This host counts as a 4.x host, so the switch is decided every time.
    const bool change = active && DisplayModeChangeAllowed();
    if (change) {
        ChangeDisplayMode(640, 480, kFullScreenFlag);
    } else if (mRestorePending) {
        ChangeDisplayMode(0, 0, 0);
    } else {
        mRestorePending = 1;
    }
}

int32_t CMainFrame::ChangeDisplayMode(int32_t width, int32_t height, uint32_t /*flags*/)
{
    const bool fullScreen = !(width == 0 && height == 0);
    int32_t result = mWindow.SetFullScreen(fullScreen);
    if (result != 0) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "Changing video modes not supported or unsupported video mode chosen.\nReturn value: %d",
                      static_cast<int>(result));
        platform::ShowMessageBox(text, "Error", platform::MessageButtons::Ok, platform::MessageIcon::Information);
    }
    return result;
}

void CMainFrame::HideTaskbar(bool hide) { mTaskbarHidden = hide; }

void CMainFrame::OnClose()
{
    CCoreApp* app = GetCoreApp();
    if (app && app->IsInsideEntryPoint()) {
        // Destroying the engine now would pull it from under the call that
        // is running (a wait, a drag, a fade): those loops end on the
        // pending quit and the top-level loop closes.
        platform::SetQuitPending(true);
        return;
    }
    if (CTlxApp* tlx = GetTlxApp())
        tlx->DestroyMainWindow();
    else
        DestroyWindow();
}

void CMainFrame::DestroyWindow()
{
    if (mDestroyed)
        return;
    mDestroyed = true;
    // Closing deactivates the program first, which puts the display back.
    if (mActive)
        OnActivateApp(false);
    if (mView) {
        try {
            mView->OnDestroy();
        } catch (...) {
            // Reported already; the window goes on closing.
        }
        mView.reset();
    }
    HideTaskbar(false);
    mWindow.Destroy();
    platform::Event quit;
    quit.kind = platform::EventKind::Quit;
    quit.exitCode = 0;
    platform::PostEvent(quit);
}
