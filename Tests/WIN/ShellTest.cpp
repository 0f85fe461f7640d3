#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/HomeModule.h"
#include "Platform/Clock.h"
#include "Platform/CommandLine.h"
#include "Platform/EventLoop.h"
#include "Platform/Input.h"
#include "Platform/MessageBox.h"
#include "Platform/Settings.h"
#include "Platform/SingleInstance.h"
#include "Platform/VirtualKeys.h"
#include "Support/TempFolder.h"
#include "WIN/CMainFrame.h"
#include "WIN/COrvanApp.h"
#include "WIN/CTlxApp.h"
#include "WIN/StringTable.h"

namespace fs = std::filesystem;

namespace {

// The program's engine application with a few things recorded.
class TestEngine : public COrvanApp {
public:
    const char* GetShortName() override
    {
        if (failInit)
            throw std::bad_alloc();
        return COrvanApp::GetShortName();
    }
    void AfterInit() override
    {
        ++afterInits;
        COrvanApp::AfterInit();
    }
    void BeforeExit() override { ++beforeExits; }
    void PlayIntro() override
    {
        if (!nestedClose)
            return;
        // A loop of the engine's own, as a wait is: it runs the tick until
        // the pending quit tells it to stop.
        for (int i = 0; i < 500 && !platform::IsQuitPending(); ++i) {
            if (i == 3)
                platform::InjectClose();
            Tick();
            runningInLoop = runningInLoop && IsRunning();
            platform::SleepMilliseconds(17);
        }
        loopSawQuit = platform::IsQuitPending();
    }

    bool failInit = false;
    bool nestedClose = false;
    bool runningInLoop = true;
    bool loopSawQuit = false;
    int afterInits = 0;
    int beforeExits = 0;
};

// Counts the ticks through the sound service; presses Ctrl+X after some.
class TickCounter : public CCoreSoundPort {
public:
    int Init(const SCoreWaveFormat& f) override
    {
        rate = f.samplesPerSec;
        return 1;
    }
    bool VolumeSupported() override { return false; }
    void Service() override
    {
        if (++ticks == 5000)
            platform::InjectClose(); // the test failed: end it anyway
        if (ticks == quitAfter) {
            moduleAtQuit = GetCoreApp()->GetCurrentModule();
            platform::InjectVirtualKey(platform::kVkControl, true);
            platform::InjectVirtualKey('X', true);
            platform::InjectVirtualKey('X', false);
            platform::InjectVirtualKey(platform::kVkControl, false);
        }
    }
    void PurgeAllSounds() override { ++purges; }
    void OnActivateApp(bool active) override { activations.push_back(active); }
    void ReleaseDriver() override { ++releases; }

    int quitAfter = -1;
    int32_t moduleAtQuit = -1;
    int ticks = 0;
    int purges = 0;
    int releases = 0;
    uint32_t rate = 0;
    std::vector<bool> activations;
};

class ShellTest : public ::testing::Test {
protected:
    ShellTest()
    {
        platform::ClearEvents();
        platform::ReleaseAllKeys();
        platform::SetCommandLine("");
        ResetHomeModule();
        fs::create_directories(folders.Root() / "run");
        mOldBoxes = platform::SetMessageBoxHandler([this](const platform::MessageRequest& r) {
            shown.push_back(r.text);
            return platform::MessageAnswer::Cancel;
        });
        engine.SetLocalResourceFolder(ZARAVI_TEST_DATA_DIR "/");
        engine.SetSoundPort(&sound);
    }
    ~ShellTest() override
    {
        platform::SetMessageBoxHandler(mOldBoxes);
        platform::ClearEvents();
        platform::ReleaseAllKeys();
        platform::SetCommandLine("");
    }
    bool ShownOnce(const char* start) const
    {
        int n = 0;
        for (const std::string& s : shown)
            n += s.rfind(start, 0) == 0 ? 1 : 0;
        return n == 1;
    }

    testsupport::ScopedUserFolders folders;
    platform::SteppedClock clock{5000};
    platform::ScopedClock scopedClock{clock};
    std::vector<std::string> shown;
    // Built in the program's order: the framework application first.
    CTlxApp framework;
    TestEngine engine;
    TickCounter sound;

private:
    platform::MessageBoxHandler mOldBoxes;
};

} // namespace

TEST_F(ShellTest, StartsTicksAndEndsWithCtrlX)
{
    sound.quitAfter = 30;
    ASSERT_TRUE(framework.InitInstance());
    EXPECT_TRUE(engine.IsInitComplete());
    EXPECT_FALSE(engine.IsRunning()); // the first paint starts it
    ASSERT_NE(framework.GetMainFrame(), nullptr);
    EXPECT_TRUE(framework.GetMainFrame()->GetWindow().IsFullScreen());
    EXPECT_EQ(sound.rate, 22050u);

    const uint64_t start = clock.Milliseconds();
    EXPECT_EQ(framework.Run(), 0);
    EXPECT_GE(sound.ticks, 30);
    EXPECT_LT(sound.ticks, 100);
    // The idle call (once per 1/60 s) and timer 1 (every 55 ms) made those
    // 30 ticks over a third of a second or more, not in a burst.
    EXPECT_GE(clock.Milliseconds() - start, 300u);
    EXPECT_EQ(engine.afterInits, 1);
    EXPECT_EQ(engine.beforeExits, 1);
    EXPECT_FALSE(engine.IsRunning());
    // The home module passed straight on to the lab.
    EXPECT_EQ(sound.moduleAtQuit, 2);
    EXPECT_GE(sound.purges, 1);
    EXPECT_EQ(sound.releases, 1);
    EXPECT_EQ(framework.GetMainFrame(), nullptr);
    // Activated on showing, deactivated on closing.
    EXPECT_EQ(sound.activations, (std::vector<bool>{true, false}));
    EXPECT_FALSE(platform::IsTimerSet(1));
    EXPECT_TRUE(shown.empty());
    engine.Exit(); // as the destructor will: nothing more happens
    EXPECT_EQ(engine.beforeExits, 1);
    EXPECT_TRUE(fs::exists(folders.Root() / "config" / "zaravi" / "Zaravi.PRF"));
}

TEST_F(ShellTest, CloseInsideAnEngineLoopWaitsForTheTopLevelLoop)
{
    engine.nestedClose = true;
    ASSERT_TRUE(framework.InitInstance());
    EXPECT_EQ(framework.Run(), 0);
    EXPECT_TRUE(engine.loopSawQuit);
    EXPECT_TRUE(engine.runningInLoop);
    EXPECT_EQ(engine.beforeExits, 1);
    EXPECT_FALSE(engine.IsRunning());
    EXPECT_FALSE(platform::IsQuitPending());
}

TEST_F(ShellTest, CancelAtTheDiscPromptQuitsWithoutStartingTheEngine)
{
    testsupport::TempFolder empty;
    engine.SetLocalResourceFolder(empty.Path().string() + "/");
    ASSERT_TRUE(framework.InitInstance());
    EXPECT_FALSE(engine.IsInitComplete());
    EXPECT_EQ(framework.Run(), 0);
    EXPECT_TRUE(ShownOnce("Unable to read from application CD."));
    EXPECT_EQ(engine.afterInits, 0);
    EXPECT_EQ(engine.beforeExits, 0);
    EXPECT_FALSE(engine.IsRunning());
}

TEST_F(ShellTest, OutOfMemoryInsideInitShowsItsMessageOnceAndTheLoopEndsWithZero)
{
    engine.failInit = true;
    ASSERT_TRUE(framework.InitInstance());
    EXPECT_EQ(framework.Run(), 0);
    EXPECT_TRUE(ShownOnce("Out of Memory Error."));
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(engine.afterInits, 0);
}

TEST_F(ShellTest, SecondCopyIsRefusedAndTouchesNoFiles)
{
    platform::SingleInstanceLock first(LoadStringResource(kIdsAppTitle));
    ASSERT_TRUE(first.Acquire());
    EXPECT_FALSE(framework.InitInstance());
    EXPECT_TRUE(ShownOnce("The lab is already running."));
    EXPECT_EQ(framework.GetMainFrame(), nullptr);
    EXPECT_FALSE(engine.IsInitComplete());
    EXPECT_FALSE(fs::exists(folders.Root() / "config" / "zaravi" / "registry.ini"));
}

TEST_F(ShellTest, DisplayModeChangeDecision)
{
    struct Case {
        const char* registry; // null: no value
        const char* ini;      // null: no value
        const char* commandLine;
        bool allowed;
    } cases[] = {
        {nullptr, nullptr, "", true},
        {"OFF", nullptr, "", false},
        {"off", nullptr, "", false},
        {"ON", nullptr, "", true},
        {"no", "OFF", "", false},  // a registry value other than OFF leaves it to the INI file
        {nullptr, "Off", "", false},
        {nullptr, "ON", "/R", false},
        {nullptr, nullptr, "-x /r", false},
        {nullptr, nullptr, "/DEBUG", true},
    };
    for (const Case& c : cases) {
        platform::Registry reg = platform::Registry::User();
        reg.DeleteValue("Software\\Brivel", "AUTORESIZE");
        if (c.registry)
            reg.SetString("Software\\Brivel", "AUTORESIZE", c.registry);
        platform::IniFile ini = platform::IniFile::Named("BRIVEL.INI");
        ini.WriteString("COMMON", "AUTORESIZE", c.ini);
        platform::SetCommandLine(c.commandLine);
        EXPECT_EQ(CMainFrame::DisplayModeChangeAllowed(), c.allowed)
            << (c.registry ? c.registry : "-") << " " << (c.ini ? c.ini : "-") << " " << c.commandLine;
    }
}

TEST_F(ShellTest, ActivationSwitchesFullScreenAndDeactivationPutsTheWindowBack)
{
    platform::SetCommandLine("/R");
    ASSERT_TRUE(framework.InitInstance());
    CMainFrame* frame = framework.GetMainFrame();
    EXPECT_FALSE(frame->GetWindow().IsFullScreen()); // "/R": always a window
    platform::SetCommandLine("");
    frame->OnActivateApp(false);
    frame->OnActivateApp(true);
    EXPECT_TRUE(frame->GetWindow().IsFullScreen());
    frame->OnActivateApp(false);
    EXPECT_FALSE(frame->GetWindow().IsFullScreen());
    EXPECT_TRUE(frame->IsTaskbarHidden());
    framework.Quit();
    EXPECT_EQ(framework.Run(), 0);
}

TEST_F(ShellTest, FirstRunTakesThePrinterFromTheProfileAndLaterRunsKeepTheirs)
{
    platform::IniFile::Named("WIN.INI").WriteString("windows", "device", "Lab Printer,labdrv, /dev/lp0");
    SetDefaultPrinterFromIni();
    SUserPrefsRecord r = engine.GetUserPrefs().Record();
    EXPECT_STREQ(r.deviceName, "Lab Printer");
    EXPECT_STREQ(r.driverName, "labdrv");
    EXPECT_STREQ(r.port, "/dev/lp0");
    EXPECT_EQ(r.printMode, 1);

    // A printer chosen before is kept.
    platform::IniFile::Named("WIN.INI").WriteString("windows", "device", "Other,otherdrv, LPT2:");
    SetDefaultPrinterFromIni();
    EXPECT_STREQ(engine.GetUserPrefs().Record().deviceName, "Lab Printer");

    // Fields are cut to their size and stay zero-terminated.
    engine.GetUserPrefs().Reset();
    platform::IniFile::Named("WIN.INI").WriteString("windows", "device",
                                                     "A printer name far longer than thirty-two characters,d, p");
    SetDefaultPrinterFromIni();
    r = engine.GetUserPrefs().Record();
    EXPECT_EQ(std::string(r.deviceName), std::string("A printer name far longer than thirty-two characters").substr(0, 31));
}
