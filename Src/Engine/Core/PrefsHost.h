// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the preference, user and launcher code needs from the engine
// application. The engine application fills this in when it is built; until
// then (and in tests that leave it alone) it describes a local installation
// that no launcher started and whose application keeps no settings block.
#include <functional>
#include <string>

class AppPrefsBlock;
class CUserPrefs;

struct PrefsHost {
    // The engine's short name: the stem of the preference file's name.
    std::string shortName = "Zaravi";
    // CCoreApp::IsNetworkInstall; unset means a local installation.
    std::function<bool()> isNetworkInstall;
    // The three launcher slots of the engine application; unset answers 0,
    // which is also what the program's application object answers.
    std::function<bool()> isTPActive;
    std::function<bool()> isNetLaunched;
    std::function<bool()> isLauncherLaunched;
    // The launcher's swap file found at start-up; empty when none.
    std::function<std::string()> launcherSwapFile;
    // GetAppPrefsBlock: the application's settings block, or null.
    std::function<AppPrefsBlock*()> appBlock;
    // COrvanPrefs::GetCurrentUser; unset or empty means no current user.
    std::function<std::string()> currentUser;
    // CCoreApp::GetUserPrefs, read by the procedural preference calls.
    CUserPrefs* userPrefs = nullptr;

    bool IsNetworkInstall() const { return isNetworkInstall && isNetworkInstall(); }
    bool IsTPActive() const { return isTPActive && isTPActive(); }
    bool IsNetLaunched() const { return isNetLaunched && isNetLaunched(); }
    bool IsLauncherLaunched() const { return isLauncherLaunched && isLauncherLaunched(); }
    AppPrefsBlock* AppBlock() const { return appBlock ? appBlock() : nullptr; }
    std::string CurrentUser() const { return currentUser ? currentUser() : std::string(); }
    std::string LauncherSwapFile() const { return launcherSwapFile ? launcherSwapFile() : std::string(); }
};

// The one host of the program.
PrefsHost& GetPrefsHost();

// Puts a host in place for the lifetime of the object and restores the old
// one afterwards (tests).
class ScopedPrefsHost {
public:
    explicit ScopedPrefsHost(PrefsHost host) : mSaved(GetPrefsHost()) { GetPrefsHost() = std::move(host); }
    ~ScopedPrefsHost() { GetPrefsHost() = std::move(mSaved); }
    ScopedPrefsHost(const ScopedPrefsHost&) = delete;
    ScopedPrefsHost& operator=(const ScopedPrefsHost&) = delete;

private:
    PrefsHost mSaved;
};
