#pragma once
// The program's engine application: its names, its screen and sound format,
// its settings block and its quit action.
#include <memory>

#include "Engine/Core/AppPrefsBlock.h"
#include "Engine/Core/CCoreApp.h"

class CEngineSound;
class CProgramSoundPort;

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
    bool IsTPActive() override { return false; }
    bool IsNetLaunched() override { return false; }
    bool IsLauncherLaunched() override { return false; }

private:
    AppPrefsBlock mSettings;
    std::unique_ptr<CEngineSound> mSound;
    std::unique_ptr<CProgramSoundPort> mSoundPort;
};
