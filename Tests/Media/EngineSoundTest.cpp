// SPDX-License-Identifier: GPL-3.0-or-later
#include "SoundFixture.h"

#include "Engine/Media/CEngineSound.h"
#include "Engine/Media/SoundInterface.h"

#include <cstring>

namespace {

// Runs the engine's sound port against the fixture's driver, with a small application object that
// supplies the sample rate, the screen size and the user's folder. The port is attached to the
// application and initialised with its wave format, and then the free sound functions are called
// as module code would call them. The test goes on to switch the application inactive and active,
// look up the user's folder, and release the driver before detaching the port.
class SoundApp : public CCoreApp {
public:
    const char* GetShortName() override { return "Zaravi"; }
    const char* GetTitle() override { return "Zaravi"; }
    const char* GetVersion() override { return "1"; }
    void AfterInit() override {}
    void BeforeExit() override {}
    ModuleJumpTable* ApplicationJumpTable(unsigned) override { return nullptr; }
    void Quit() override {}
    int16_t RunAdultSection() override { return 0; }
    int16_t GetSampleRate() override { return 22050; }
    bool GetUserNameAndPath(char* name, int nameSize, char* folder, int folderSize) override
    {
        // An empty string means no current user. The buffers stay unwritten and the port's folder
        // lookup has to fail too.
        if (user.empty())
            return false;
        std::snprintf(name, size_t(nameSize), "%s", "kim");
        std::snprintf(folder, size_t(folderSize), "%s", user.c_str());
        return true;
    }
    void GetScreenSize(int32_t* width, int32_t* height) override { *width = 640, *height = 480; }
    std::string user;
};

// The engine's sound port on an application object over the data folder.
TEST_F(SoundTest, EnginePortPlaysModuleSoundsAndSharesTheDevice)
{
    SoundApp app;
    app.SetResourcePath(std::string(ZARAVI_TEST_DATA_DIR) + "/");
    CEngineSound sound(app);
    app.SetSoundPort(&sound);
    SCoreWaveFormat format;
    app.GetWaveFormat(&format);
    ASSERT_TRUE(sound.Init(format));
    EXPECT_TRUE(sound.VolumeSupported());
    EXPECT_EQ(sound.Manager().GetSampleRate(), 22050u);
    EXPECT_EQ(sound.Manager().GetBitsPerSample(), 8);

    app.SetCurrentModule(2);
    EXPECT_EQ(PlayConsecutiveSound(990, 1, 0), 1);
    EXPECT_EQ(driver_->Log().back().voice, 0);
    sound.OnActivateApp(false);
    EXPECT_FALSE(IsSoundPlaying(0));
    EXPECT_EQ(PlaySound(991, 0, 0), 0);
    sound.OnActivateApp(true);
    EXPECT_EQ(PlaySound(991, 0, 0), 1);
    // The free function works in the current module's numbering. With module 2 set, 991 becomes 2
    // * 1000 + 991 = 2991 for the manager.
    EXPECT_EQ(GetSoundLength(991), sound.Manager().GetSoundLength(2991));

    std::string folder;
    EXPECT_FALSE(sound.GetUserFolder(folder)) << "no current user";
    app.user = "/somewhere/kim";
    EXPECT_TRUE(sound.GetUserFolder(folder));
    EXPECT_EQ(folder, "/somewhere/kim");
    sound.ReleaseDriver();
    EXPECT_FALSE(sound.Manager().IsDriverHeld());
    app.SetSoundPort(nullptr);
}

} // namespace
