// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's only top-level window. While the program is the active
// application it shows the screen full screen at 640 x 480 (letterboxed),
// unless the display-mode change is switched off ("/R", or AUTORESIZE
// "OFF"), and it puts the window back when another program becomes active.
#include <cstdint>
#include <memory>

#include "Engine/Core/CPoint16.h"
#include "Platform/Window.h"

class CTrellisView;

class CMainFrame {
public:
    // Commands of the frame.
    static constexpr int kIdAppExit = 57665;
    static constexpr int kIdNothing = 53251;
    static constexpr uint32_t kFullScreenFlag = 4;

    CMainFrame();
    virtual ~CMainFrame();
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    // Creates the window (title = the engine's title), hides the taskbar
    // unless "/DEBUG" is given, and creates the view in it. False when the
    // window or the view cannot be made.
    bool LoadFrame();
    CTrellisView* GetActiveView() { return mView.get(); }
    platform::Window& GetWindow() { return mWindow; }
    void ShowWindow();

    // The framework's exit command (Ctrl+X): the application's quit.
    void OnAppExit();
    void OnCommand(int id);
    void OnLButtonDown(CPoint16 point);
    bool OnEraseBkgnd();
    void OnActivateApp(bool active);
    // The window's close button, a posted close, or Alt+F4. Inside an engine
    // call it only marks the quit as pending.
    void OnClose();
    // Destroys the view (stopping the engine) and the window.
    void DestroyWindow();
    bool IsDestroyed() const { return mDestroyed; }

    // 640 x 480 full screen for (640, 480), the window again for (0, 0).
    // 0 on success; otherwise the message box and the failure code.
    int32_t ChangeDisplayMode(int32_t width, int32_t height, uint32_t flags);
    // Full screen already covers the taskbar; this keeps the frame's record.
    void HideTaskbar(bool hide);
    bool IsTaskbarHidden() const { return mTaskbarHidden; }
    bool IsRestorePending() const { return mRestorePending != 0; }
    bool IsActive() const { return mActive; }

    // Whether activation may change the display mode: the registry's
    // AUTORESIZE first, then BRIVEL.INI's, then "/R" on the command line.
    static bool DisplayModeChangeAllowed();

private:
    int32_t mRestorePending = 1;
    bool mTaskbarHidden = false;
    bool mActive = false;
    bool mDestroyed = false;
    platform::Window mWindow;
    std::unique_ptr<CTrellisView> mView;
};
