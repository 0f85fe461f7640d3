// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's engine application: its names, its screen and sound format,
// its settings block and its quit action.
#include <memory>

#include "Engine/Core/AppPrefsBlock.h"
#include "Engine/Core/CCoreApp.h"

class CDisplayEngine;
class CEngineSound;
class CProgramSoundPort;

// The movie calls the intro uses: the engine's movie player, unless a
// test puts others in their place (COrvanApp::SetIntroMovies).
class CIntroMovies {
public:
    virtual ~CIntroMovies() = default;
    // The file the movie resource names exists under the resource path.
    virtual bool MovieExists(int16_t id) = 0;
    // Null when the movie cannot be opened.
    virtual void* NewMovie(int16_t x, int16_t y, int16_t id) = 0;
    virtual int32_t MovieDuration(void* movie) = 0;
    virtual void MovieStart(void* movie) = 0;
    // The position; 0 again once the movie has ended.
    virtual int32_t MovieGetTime(void* movie) = 0;
    virtual void KillMovie(void* movie) = 0;
};

class COrvanApp : public CCoreApp {
public:
    // Connects the program's sound manager to the engine.
    COrvanApp();
    // Stops the engine if it still runs, while this class's operations can
    // still be called, and only then lets the sound manager go.
    ~COrvanApp() override;

    const char* GetShortName() override { return "Zaravi"; }
    const char* GetTitle() override;
    const char* GetVersion() override { return "1.01"; }
    void AfterInit() override;
    void BeforeExit() override {}
    ModuleJumpTable* ApplicationJumpTable(unsigned module) override;
    void Quit() override;
    int16_t RunAdultSection() override { return 1; }
    void PlayIntro() override;
    AppPrefsBlock* GetAppPrefsBlock(int16_t* size) override;
    void ResetAppPrefsBlock() override { mSettings.Reset(); }
    int16_t GetSampleRate() override { return 22050; }
    double GetGamma(int32_t paletteId) override;
    bool GetUserNameAndPath(char* name, int nameSize, char* folder, int folderSize) override;
    void GetScreenSize(int32_t* width, int32_t* height) override;
    // The lab's second file: pictures and sounds the lab's own code names
    // by their full ids (8000 on), opened when the lab first needs one.
    static constexpr int32_t kLabOnDemandModule = 8;
    bool IsOnDemandModule(int32_t module) const override { return module == kLabOnDemandModule; }

    // Null puts the engine's movie player back.
    void SetIntroMovies(CIntroMovies* movies);
    // The intro's movie resource and where it plays.
    static constexpr int16_t kIntroMovie = 100;
    static constexpr int16_t kIntroX = 120;
    static constexpr int16_t kIntroY = 90;
    // Ticks the intro waits for its movie to start, or to move on, before
    // it gives up on it.
    static constexpr uint32_t kIntroStallLimit = 5 * 60;
    bool IsTPActive() override { return false; }
    bool IsNetLaunched() override { return false; }
    bool IsLauncherLaunched() override { return false; }

private:
    AppPrefsBlock mSettings;
    std::unique_ptr<CEngineSound> mSound;
    std::unique_ptr<CProgramSoundPort> mSoundPort;
    std::unique_ptr<CDisplayEngine> mDisplayEngine;
    std::unique_ptr<CIntroMovies> mEngineMovies;
    CIntroMovies* mMovies = nullptr;
};
