// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/HomeModule.h"
#include "Engine/Core/Toolbox.h"
#include "Platform/Clock.h"
#include "Platform/CommandLine.h"
#include "Platform/EventLoop.h"
#include "Platform/Input.h"
#include "Platform/MessageBox.h"
#include "Platform/OneLine.h"
#include "Platform/Settings.h"
#include "Platform/SingleInstance.h"
#include "Platform/VirtualKeys.h"
#include "Platform/Window.h"
#include "Platform/WindowAlert.h"
#include "Support/ScopedVariable.h"
#include "Support/SmallDisk.h"
#include "Support/TempFolder.h"
#include "WIN/CMainFrame.h"
#include "WIN/COrvanApp.h"
#include "WIN/ModuleTables.h"
#include "WIN/CTlxApp.h"
#include "WIN/StringTable.h"
#include "PlainLab.h"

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
    void BeforeExit() override
    {
        ++beforeExits;
        timerSetAtExit = platform::IsTimerSet(1);
        if (failExit)
            throw std::bad_alloc();
    }
    int16_t RunAdultSection() override
    {
        ++adultRuns;
        return 1;
    }
    void PlayIntro() override
    {
        if (realIntro) {
            COrvanApp::PlayIntro();
            return;
        }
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

    ModuleJumpTable* ApplicationJumpTable(unsigned module) override
    {
        modulesAsked.push_back(static_cast<int>(module));
        if (module == 2)
            return labTable ? labTable : &plainLab;
        return COrvanApp::ApplicationJumpTable(module);
    }

    // The shell runs over the lab's descriptor without the lab, unless a
    // test gives one of its own.
    ModuleJumpTable plainLab = wintest::PlainLabTable();
    ModuleJumpTable* labTable = nullptr;
    std::vector<int> modulesAsked;
    bool realIntro = false;
    bool failInit = false;
    bool failExit = false;
    bool timerSetAtExit = false;
    int adultRuns = 0;
    bool nestedClose = false;
    bool runningInLoop = true;
    bool loopSawQuit = false;
    int afterInits = 0;
    int beforeExits = 0;
};

// An intro movie that plays on and on; `atReading` runs at the fifth
// reading of its time.
class EndlessIntro : public CIntroMovies {
public:
    bool MovieExists(int16_t) override { return true; }
    void* NewMovie(int16_t, int16_t, int16_t) override { return this; }
    int32_t MovieDuration(void*) override { return 60 * 60 * 1000; }
    void MovieStart(void*) override {}
    int32_t MovieGetTime(void*) override
    {
        if (++readings == 5 && atReading)
            atReading();
        return readings * 17;
    }
    void KillMovie(void*) override { killed = true; }

    std::function<void()> atReading;
    int readings = 0;
    bool killed = false;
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
        if (auto it = at.find(ticks); it != at.end())
            it->second();
        // Once the engine is no longer busy entering a module: keys pressed
        // while it is are not for the module. (Sprite loads serve the sound
        // too, so the count runs ahead of the engine's ticks.)
        if (quitAfter >= 0 && ticks >= quitAfter && !pressed && !GetCoreApp()->IsBusy()) {
            pressed = true;
            ticksAtPress = ticks;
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

    // What happens at a tick (by its number).
    std::map<int, std::function<void()>> at;
    int quitAfter = -1;
    bool pressed = false;
    int32_t moduleAtQuit = -1;
    int ticks = 0;
    // The count when Ctrl+X went in. Every picture a module's entry looks up
    // serves the sound once, so the count before it grows with the content;
    // what follows it is the program ending.
    int ticksAtPress = -1;
    int purges = 0;
    int releases = 0;
    uint32_t rate = 0;
    std::vector<bool> activations;
};

// One start of the program as the shell makes it, on a TickCounter that
// presses Ctrl+X once `quitAfter` ticks have gone (-1: never), its module
// files read from `folder`. Ended, and its sound port let go of, by End()
// or when it goes.
struct ProgramRun {
    ProgramRun(const std::string& folder, int quitAfter)
    {
        ticks.quitAfter = quitAfter;
        program.SetSoundPort(&ticks);
        program.SetLocalResourceFolder(folder);
    }
    ~ProgramRun() { End(); }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;
    void End()
    {
        if (ended)
            return;
        ended = true;
        program.Exit();
        program.SetSoundPort(nullptr);
    }

    CTlxApp shell;
    TestEngine program;
    TickCounter ticks;
    bool ended = false;
};

// A file left as by a run killed an hour ago.
void WriteAnHourOld(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    testsupport::WriteText(p, text);
    const struct timespec old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ::utimensat(AT_FDCWD, p.c_str(), old, 0);
}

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
    EXPECT_GE(sound.ticksAtPress, 30);
    EXPECT_LT(sound.ticks - sound.ticksAtPress, 70);
    // The idle call (once per 1/60 s) and timer 1 (every 55 ms) made those
    // 30 ticks over a third of a second or more, not in a burst.
    EXPECT_GE(clock.Milliseconds() - start, 300u);
    EXPECT_EQ(engine.afterInits, 1);
    EXPECT_EQ(engine.beforeExits, 1);
    EXPECT_FALSE(engine.IsRunning());
    // The view stops the engine first, then its timer.
    EXPECT_TRUE(engine.timerSetAtExit);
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
    EXPECT_TRUE(ShownOnce(("The lab's file Zaravi0.res is missing from the folder " + empty.Path().string() + ".").c_str()));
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

TEST_F(ShellTest, ALinkInTheLockFilesPlaceIsReportedAsAnUnsafeLockNotAsASecondCopy)
{
    const fs::path lock = platform::SingleInstanceLock(LoadStringResource(kIdsAppTitle)).Path();
    ASSERT_FALSE(lock.empty());
    fs::create_symlink(folders.Root() / "elsewhere", lock);
    std::ostringstream errors;
    EXPECT_EQ(RunProgram(framework, errors), 1);
    const std::string reason = "the single-instance lock " + lock.string() + " cannot be taken safely";
    EXPECT_EQ(errors.str(), "zaravi: " + reason + "\n");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find(reason), std::string::npos) << shown[0];
    EXPECT_EQ(framework.GetMainFrame(), nullptr);
    EXPECT_FALSE(engine.IsInitComplete());
    // The link is left as it was, pointing nowhere.
    EXPECT_TRUE(fs::is_symlink(lock));
    EXPECT_FALSE(fs::exists(folders.Root() / "elsewhere"));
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

namespace {

// Presses the key with the modifiers and lets all go again at once, as a
// fast tap does: the events are handled after every key is up.
void Tap(std::vector<int> modifiers, int key)
{
    for (int m : modifiers)
        platform::InjectVirtualKey(m, true);
    platform::InjectVirtualKey(key, true);
    platform::InjectVirtualKey(key, false);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        platform::InjectVirtualKey(*it, false);
}

// Keeps whether scanning was switched on.
class ScanningDisplay : public CCoreDisplayPort {
public:
    bool IsScanning() override { return on; }
    void SetScanning(bool scanning) override
    {
        on = scanning;
        switchedOn = switchedOn || scanning;
    }
    bool on = false;
    bool switchedOn = false;
};

} // namespace

TEST_F(ShellTest, EngineKeysTappedInOneBatchKeepTheirModifiers)
{
    using platform::kVkControl;
    using platform::kVkMenu;
    using platform::kVkShift;
    ScanningDisplay display;
    engine.SetDisplayPort(&display);
    // The home module disallows the adult key; the test allows it again.
    sound.at[20] = [] {
        EnableAdultSectionKey(1);
        Tap({kVkControl, kVkShift}, CCoreApp::kAdultSectionKey);
    };
    sound.at[30] = [] { Tap({kVkControl, kVkMenu}, CCoreApp::kAdultSectionKey); };
    sound.at[40] = [this] {
        SUserPrefsRecord record = engine.GetUserPrefs().Record();
        record.scanningOn = 1;
        engine.GetUserPrefs().CopyFrom(record);
        Tap({kVkControl, kVkShift}, 'S');
    };
    sound.at[50] = [] { Tap({kVkControl}, 'Q'); };
    ASSERT_TRUE(framework.InitInstance());
    EXPECT_EQ(framework.Run(), 0);
    EXPECT_EQ(engine.adultRuns, 2);
    EXPECT_TRUE(display.switchedOn);
    EXPECT_LT(sound.ticks, 100) << "Ctrl+Q did not quit";
    engine.SetDisplayPort(nullptr);
}

// What the lab's key entry saw: the key and the character it typed.
std::vector<std::pair<int32_t, int32_t>> gTypedKeys;

TEST_F(ShellTest, TypedCharactersReachTheModuleWithTheirKey)
{
    ModuleJumpTable lab = wintest::PlainLabTable();
    lab.key = [](int16_t key) -> int32_t {
        gTypedKeys.emplace_back(key, TypedCharOfKey(key));
        return 1;
    };
    engine.labTable = &lab;
    gTypedKeys.clear();
    // An accented letter from the keyboard's text, and one that comes
    // without a key of its own (an input method's), once the lab takes keys.
    // The quit comes a while after the typing, however long the start took.
    static int typedAt;
    static bool quit;
    typedAt = -1;
    quit = false;
    for (int tick = 20; tick < 2000; ++tick)
        sound.at[tick] = [tick] {
            if (typedAt >= 0) {
                if (!quit && tick >= typedAt + 60) {
                    quit = true;
                    Tap({platform::kVkControl}, 'Q');
                }
                return;
            }
            if (GetCoreApp()->IsBusy())
                return;
            typedAt = tick;
            platform::InjectVirtualKey('E', true);
            platform::InjectText("\xC3\xA9");
            platform::InjectVirtualKey('E', false);
            platform::InjectText("\xC3\xBC");
        };
    ASSERT_TRUE(framework.InitInstance());
    EXPECT_EQ(framework.Run(), 0);
    ASSERT_GE(gTypedKeys.size(), 2u);
    EXPECT_EQ(gTypedKeys[0], std::make_pair(int32_t{'E'}, int32_t{0xE9}));
    EXPECT_EQ(gTypedKeys[1].second, 0xFC);
}

// Alt+key is a system key the view is not given, but for Alt with the
// period of either keyboard, which cancels the lab's file screens.
TEST_F(ShellTest, AltWithAPeriodReachesTheModuleAndOtherAltKeysDoNot)
{
    ModuleJumpTable lab = wintest::PlainLabTable();
    lab.key = [](int16_t) -> int32_t {
        gTypedKeys.emplace_back(HandledMessageKey(), HandledMessageAlt() ? 1 : 0);
        return 1;
    };
    engine.labTable = &lab;
    gTypedKeys.clear();
    static int tappedAt;
    tappedAt = -1;
    for (int tick = 20; tick < 2000; ++tick)
        sound.at[tick] = [tick] {
            if (tappedAt >= 0) {
                if (tick == tappedAt + 60)
                    Tap({platform::kVkControl}, 'Q');
                return;
            }
            if (GetCoreApp()->IsBusy())
                return;
            tappedAt = tick;
            Tap({platform::kVkMenu}, 'A');
            Tap({platform::kVkMenu}, platform::kVkOemPeriod);
            Tap({platform::kVkMenu}, platform::kVkDecimal);
        };
    ASSERT_TRUE(framework.InitInstance());
    EXPECT_EQ(framework.Run(), 0);
    std::vector<std::pair<int32_t, int32_t>> keys;
    for (const auto& k : gTypedKeys)
        if (k.first != 'Q' && k.first != platform::kVkControl)
            keys.push_back(k);
    // The key carries the Alt it was pressed with, however fast the keys
    // came and were let go.
    EXPECT_EQ(keys, (std::vector<std::pair<int32_t, int32_t>>{{platform::kVkOemPeriod, 1}, {platform::kVkDecimal, 1}}));
}

TEST_F(ShellTest, TimerOneStopsEvenWhenTheEnginesExitFails)
{
    engine.failExit = true;
    sound.quitAfter = 10;
    ASSERT_TRUE(framework.InitInstance());
    EXPECT_EQ(framework.Run(), 0);
    EXPECT_TRUE(engine.timerSetAtExit);
    EXPECT_TRUE(ShownOnce("Out of Memory Error."));
    EXPECT_FALSE(platform::IsTimerSet(1));
    EXPECT_EQ(framework.GetMainFrame(), nullptr);
}

// Each case runs a program of its own, as main does: the framework
// application first, then the engine application.
class ExitStatusTest : public ::testing::Test {
protected:
    ExitStatusTest()
    {
        mOldBoxes = platform::SetMessageBoxHandler([this](const platform::MessageRequest& r) {
            shown.push_back(r.text);
            return platform::MessageAnswer::Cancel;
        });
    }
    int CountShown(const char* start) const
    {
        int n = 0;
        for (const std::string& s : shown)
            n += s.rfind(start, 0) == 0 ? 1 : 0;
        return n;
    }
    ~ExitStatusTest() override
    {
        platform::SetMessageBoxHandler(mOldBoxes);
        platform::ClearEvents();
        platform::ReleaseAllKeys();
        platform::SetCommandLine("");
    }
    testsupport::ScopedUserFolders folders;
    platform::SteppedClock clock{5000};
    platform::ScopedClock scopedClock{clock};
    std::vector<std::string> shown;

private:
    platform::MessageBoxHandler mOldBoxes;
};

TEST_F(ExitStatusTest, AFailedStartEndsWithStatusOneAndItsReasonOnOneLine)
{
    struct Case {
        const char* what;
        const char* reason; // null: a run that ends well
        int cannotOpenPrompts;
    } cases[] = {
        {"no module files", "Zaravi0.res is missing from the folder %s (reinstalling the lab puts it back)", 0},
        {"Cancel at the prompt for a module file",
         "Zaravi1.res is missing from the folder %s (reinstalling the lab puts it back)", 1},
        {"Cancel at the prompt for a damaged lab file",
         "Zaravi2.res in the folder %s cannot be read (reinstalling the lab puts it back)", 1},
        {"a second copy", "another copy is already running", 0},
        {"a run ended with Ctrl+X", nullptr, 0},
    };
    for (const Case& c : cases) {
        const std::string what = c.what;
        shown.clear();
        platform::ClearEvents();
        platform::ReleaseAllKeys();
        platform::SetCommandLine("");
        ResetHomeModule();
        testsupport::TempFolder content;
        std::unique_ptr<platform::SingleInstanceLock> first;
        if (what == "a second copy") {
            first = std::make_unique<platform::SingleInstanceLock>(LoadStringResource(kIdsAppTitle));
            ASSERT_TRUE(first->Acquire());
        }
        if (what == "Cancel at the prompt for a module file")
            fs::copy_file(fs::path(ZARAVI_TEST_DATA_DIR) / "Zaravi0.res", content / "Zaravi0.res");
        if (what == "Cancel at the prompt for a damaged lab file") {
            for (const auto& item : fs::directory_iterator(ZARAVI_TEST_DATA_DIR))
                if (item.is_regular_file())
                    fs::copy_file(item.path(), content / item.path().filename());
            testsupport::WriteText(content / "Zaravi2.res", "not a module file");
        }
        const bool endsWell = what == "a run ended with Ctrl+X";
        ProgramRun run(endsWell ? std::string(ZARAVI_TEST_DATA_DIR "/") : content.Path().string() + "/",
                       endsWell ? 10 : -1);
        const TickCounter& ticks = run.ticks;
        std::ostringstream errors;
        const int status = RunProgram(run.shell, errors);
        EXPECT_EQ(CountShown("The lab's file Zaravi1.res") + CountShown("The lab's file Zaravi2.res"),
                  c.cannotOpenPrompts)
            << what;
        if (c.reason) {
            std::string reason = c.reason;
            if (auto at = reason.find("%s"); at != std::string::npos)
                reason.replace(at, 2, content.Path().string());
            EXPECT_EQ(status, 1) << what;
            EXPECT_EQ(errors.str(), "zaravi: " + reason + "\n") << what;
        } else {
            EXPECT_EQ(status, 0) << what;
            EXPECT_EQ(errors.str(), "") << what;
            EXPECT_GE(ticks.ticksAtPress, 10) << what;
            EXPECT_LT(ticks.ticks - ticks.ticksAtPress, 90) << what;
        }
    }
}

TEST_F(ExitStatusTest, AQuitKeyPressedDuringTheIntroEndsTheProgramWithStatusZero)
{
    using platform::kVkControl;
    using platform::kVkMenu;
    struct Case {
        const char* what;
        std::vector<int> modifiers;
        int key;
    } cases[] = {
        {"Ctrl+X", {kVkControl}, 'X'},
        {"Ctrl+Shift+X", {kVkControl, platform::kVkShift}, 'X'},
        {"Alt+F4", {kVkMenu}, platform::kVkF1 + 3},
    };
    for (const Case& c : cases) {
        platform::ClearEvents();
        platform::ReleaseAllKeys();
        platform::SetCommandLine("");
        ResetHomeModule();
        EndlessIntro intro;
        intro.atReading = [&c] { Tap(c.modifiers, c.key); };
        ProgramRun run(ZARAVI_TEST_DATA_DIR "/", -1);
        TestEngine& program = run.program;
        program.realIntro = true;
        program.SetIntroMovies(&intro);
        std::ostringstream errors;
        EXPECT_EQ(RunProgram(run.shell, errors), 0) << c.what;
        EXPECT_EQ(errors.str(), "") << c.what;
        EXPECT_TRUE(intro.killed) << c.what;
        // Seen by the intro's loop within a tick or two of the press.
        EXPECT_LE(intro.readings, 8) << c.what;
        // Nothing more is loaded once the quit is asked for.
        EXPECT_TRUE(program.modulesAsked.empty()) << c.what;
        EXPECT_FALSE(program.IsRunning()) << c.what;
        run.End();
        program.SetIntroMovies(nullptr);
    }
}

namespace {

using testsupport::ScopedVariable;

} // namespace

TEST_F(ExitStatusTest, AStartWhereNoWindowCanBeMadeFailsWithItsReason)
{
    struct Case {
        const char* what;
        const char* driver; // SDL_VIDEODRIVER; null: none named
        const char* reason; // how the failure begins
    } cases[] = {
        {"an unknown video driver", "no-such-driver", "no window can be made: "},
        // SDL then falls back on its offscreen driver, which shows nothing.
        {"no display to reach", nullptr, "no window can be made: no display can be reached"},
    };
    for (const Case& c : cases) {
        platform::ClearEvents();
        ResetHomeModule();
        // The window system starts afresh, with nothing it could show a
        // window on.
        platform::ShutdownWindowSystem();
        ScopedVariable driver("SDL_VIDEODRIVER", c.driver);
        ScopedVariable x11("DISPLAY", nullptr);
        ScopedVariable wayland("WAYLAND_DISPLAY", nullptr);
        ProgramRun run(ZARAVI_TEST_DATA_DIR "/", -1);
        CTlxApp& shell = run.shell;
        TestEngine& program = run.program;
        const bool started = shell.InitInstance();
        const std::string shownOn = platform::VideoDriverName();
        if (started && shownOn != "offscreen" && shownOn != "dummy") {
            // This machine has a display reachable without either variable.
            std::cout << c.what << ": the window opened on " << shownOn << "; not checked\n";
        } else {
            EXPECT_FALSE(started) << c.what;
            EXPECT_EQ(shell.GetMainFrame(), nullptr) << c.what;
            EXPECT_FALSE(program.IsInitComplete()) << c.what;
            const std::string failure = shell.GetFailure();
            EXPECT_EQ(failure.rfind(c.reason, 0), 0u) << c.what << ": " << failure;
            EXPECT_GT(failure.size(), std::string("no window can be made: ").size()) << c.what;
            EXPECT_EQ(failure.find('\n'), std::string::npos) << c.what;
        }
        if (started) {
            // The program as it was: end it rather than wait for ever.
            shell.Quit();
            shell.Run();
        }
    }
    platform::ShutdownWindowSystem();
}

namespace {

// Standard error, into a file, while it lives.
class CapturedStandardError {
public:
    CapturedStandardError()
    {
        std::fflush(stderr);
        mSaved = ::dup(2);
        const int fd = ::open((mFolder / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~CapturedStandardError() { Stop(); }
    std::string Stop()
    {
        if (mSaved >= 0) {
            std::fflush(stderr);
            ::dup2(mSaved, 2);
            ::close(mSaved);
            mSaved = -1;
        }
        return testsupport::ReadText(mFolder / "stderr");
    }

private:
    testsupport::TempFolder mFolder;
    int mSaved = -1;
};

std::string WithoutTraces(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    std::string kept;
    while (std::getline(in, line))
        if (line.rfind("zaravi", 0) == 0)
            kept += line + "\n";
    return kept;
}

} // namespace

// Where nobody can answer (no display), the prompt for a missing module
// file and the end of the program say it once, on one line.
TEST_F(ExitStatusTest, AMissingModuleFileIsOneLineOnStandardError)
{
    struct Case {
        const char* what;
        const char* reason;
        const char* folder; // the data folder inside the test's own
    } cases[] = {
        {"module 0's file", "Zaravi0.res is missing from the folder %s (reinstalling the lab puts it back)", ""},
        {"the home module's file", "Zaravi1.res is missing from the folder %s (reinstalling the lab puts it back)",
         ""},
        // The alert and the end of the program put the name on one line by
        // one rule: what the alert wrote is not written again.
        {"a folder whose name holds control characters",
         "Zaravi1.res is missing from the folder %s (reinstalling the lab puts it back)", "two\t\nlines \x7f\x1b[0m"},
    };
    const platform::MessageBoxHandler scripted = platform::SetMessageBoxHandler({});
    for (const Case& c : cases) {
        platform::ClearEvents();
        ResetHomeModule();
        testsupport::TempFolder tree;
        const fs::path content = *c.folder ? tree / c.folder : tree.Path();
        fs::create_directories(content);
        if (std::string(c.what) != "module 0's file")
            fs::copy_file(fs::path(ZARAVI_TEST_DATA_DIR) / "Zaravi0.res", content / "Zaravi0.res");
        std::string reason = c.reason;
        reason.replace(reason.find("%s"), 2, content.string());
        reason = platform::OneLine(reason);
        std::ostringstream errors;
        int status = 0;
        std::string written;
        {
            CapturedStandardError captured;
            ProgramRun run(content.string() + "/", -1);
            status = RunProgram(run.shell, errors);
            run.End();
            written = captured.Stop();
        }
        EXPECT_EQ(status, 1) << c.what;
        EXPECT_EQ(WithoutTraces(written + errors.str()), "zaravi: " + reason + "\n") << c.what << ": " << written;
    }
    platform::SetMessageBoxHandler(scripted);
}

// The desktop's box cannot open (SDL's own box finds no font) and the home
// module's file is missing: the program shows its own prompt in its window
// and waits for the child, who puts the file back and presses OK.
TEST_F(ExitStatusTest, WithoutTheDesktopsBoxTheChildAnswersThePromptInTheWindow)
{
    const platform::MessageBoxHandler scripted = platform::SetMessageBoxHandler({});
    platform::SetDesktopMessageBoxFails(true);
    ResetHomeModule();
    testsupport::TempFolder content;
    for (const auto& item : fs::directory_iterator(ZARAVI_TEST_DATA_DIR))
        if (item.is_regular_file() && item.path().filename() != "Zaravi1.res")
            fs::copy_file(item.path(), content / item.path().filename());
    int shows = 0;
    std::string seen;
    platform::SetAlertObserver([&](const platform::AlertLayout& l) {
        platform::Window* window = platform::Window::Main();
        ASSERT_NE(window, nullptr);
        ++shows;
        if (shows == 1) {
            EXPECT_TRUE(window->IsShown());
            for (const std::string& line : l.lines)
                seen += line + "\n";
            // The frame in the lab's dark blue, the buttons below the text.
            EXPECT_EQ(window->Pixels()[(l.box.y + 1) * window->Width() + l.box.x + l.box.w / 2], 4);
            ASSERT_EQ(l.buttons.size(), 2u);
            // Nothing yet: the prompt stays until the child answers.
            platform::Event paint;
            paint.kind = platform::EventKind::Paint;
            platform::PostEvent(paint);
            return;
        }
        if (shows != 2)
            return;
        fs::copy_file(fs::path(ZARAVI_TEST_DATA_DIR) / "Zaravi1.res", content / "Zaravi1.res");
        const platform::ScreenRect ok = l.buttons[0];
        for (platform::EventKind kind : {platform::EventKind::LButtonDown, platform::EventKind::LButtonUp}) {
            platform::Event e;
            e.kind = kind;
            e.x = ok.x + ok.w / 2;
            e.y = ok.y + ok.h / 2;
            platform::PostEvent(e);
        }
    });
    ProgramRun run(content.Path().string() + "/", 10);
    std::ostringstream errors;
    EXPECT_EQ(RunProgram(run.shell, errors), 0);
    EXPECT_EQ(shows, 2);
    // As wrapped in the box.
    std::string expected = "The lab's file Zaravi1.res is missing from the folder " + content.Path().string() +
                           ".\nReinstalling the lab puts it back.\n\nPress OK to look again, or Cancel to end the lab.\n";
    for (std::string* text : {&seen, &expected})
        for (char& ch : *text)
            ch = ch == '\n' ? ' ' : ch;
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(errors.str(), "");
    EXPECT_GE(run.ticks.ticksAtPress, 10) << "the lab ran once the file was back";
    platform::SetAlertObserver({});
    platform::SetDesktopMessageBoxFails(false);
    run.End();
    platform::SetMessageBoxHandler(scripted);
}

// What writes of a run killed half way left in the program's own folders
// goes at the next start, whatever file it was for; other files stay.
TEST_F(ExitStatusTest, TheStartSweepsWhatKilledWritesLeftInItsOwnFolders)
{
    const fs::path config = folders.Root() / "config" / "zaravi";
    const fs::path data = folders.Root() / "data" / "zaravi";
    const std::vector<fs::path> leftovers = {config / ".students.ini.zaravi-AbC123",
                                             data / ".Old lab.lab.zaravi-XyZ789",
                                             data / "Ann/.Circuit.lab.zaravi-Q1w2E3"};
    const std::vector<fs::path> kept = {config / "notes.txt", data / "Ann/Circuit.lab", data / ".hidden.lab",
                                        data / "Ann/.Circuit.lab.Q1w2E3"};
    for (const std::vector<fs::path>* list : {&leftovers, &kept})
        for (const fs::path& p : *list)
            WriteAnHourOld(p, "half");
    ResetHomeModule();
    ProgramRun run(ZARAVI_TEST_DATA_DIR "/", 10);
    ASSERT_TRUE(run.shell.InitInstance());
    for (const fs::path& p : leftovers)
        EXPECT_FALSE(fs::exists(p)) << p;
    for (const fs::path& p : kept)
        EXPECT_TRUE(fs::exists(p)) << p;
    run.shell.Run();
}

// A user who pointed the data and the settings folder at folders of their
// own through links (the home folder, a disk of labs) loses nothing there,
// whatever its name, neither at the start nor when the settings are written
// at the end, and is told once why those are not swept. The settings are
// still kept where the link leads.
TEST_F(ExitStatusTest, ALabWithLinkedFoldersTakesNothingWhereTheyLead)
{
    const fs::path home = folders.Root() / "home";
    const fs::path disk = folders.Root() / "disk";
    fs::create_directories(home);
    fs::create_directories(disk);
    const fs::path data = folders.Root() / "data" / "zaravi";
    const fs::path config = folders.Root() / "config" / "zaravi";
    fs::create_directory_symlink(home, data);
    fs::create_directory_symlink(disk, config);
    const std::vector<fs::path> files = {home / ".bashrc.backup",
                                         home / "Documents/.report.odt.AbC123",
                                         home / "a/b/c/d/.another program.tmp.Q1w2E3",
                                         home / ".Old lab.lab.zaravi-XyZ789",
                                         disk / ".x.AbC123",
                                         disk / ".students.ini.zaravi-AbC123",
                                         // Of the very files the end writes there.
                                         disk / ".registry.ini.zaravi-AbC123",
                                         disk / ".Zaravi.PRF.zaravi-AbC123"};
    for (const fs::path& p : files)
        WriteAnHourOld(p, "the user's");
    ResetHomeModule();
    ProgramRun run(ZARAVI_TEST_DATA_DIR "/", 10);
    testing::internal::CaptureStderr();
    const bool started = run.shell.InitInstance();
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started);
    for (const fs::path& p : files)
        EXPECT_TRUE(fs::exists(p)) << p;
    for (const fs::path& folder : {config, data})
        EXPECT_NE(said.find(folder.string() + " is a symbolic link"), std::string::npos) << said;
    run.shell.Run();
    run.End();
    for (const fs::path& p : files)
        EXPECT_TRUE(fs::exists(p)) << p << " after the settings were written";
    EXPECT_TRUE(fs::is_regular_file(disk / "registry.ini")) << "the settings are kept through the link";
}

// Where the per-user folders cannot be written, the child is told once, at
// the start, and the lab runs on.
TEST_F(ExitStatusTest, AHomeThatCannotBeWrittenIsToldOnceAndTheLabRunsOn)
{
    struct Case {
        const char* what;
        const char* variable;
    } cases[] = {
        {"the settings folder", "XDG_CONFIG_HOME"},
        {"the labs' folder", "XDG_DATA_HOME"},
    };
    for (const Case& c : cases) {
        shown.clear();
        platform::ClearEvents();
        ResetHomeModule();
        // Below a file, no folder can be made: as a home that may not be
        // written (which the root user, who runs these tests, could).
        testsupport::WriteText(folders.Root() / "file", "x");
        ScopedVariable home(c.variable, (folders.Root() / "file" / "home").c_str());
        ProgramRun run(ZARAVI_TEST_DATA_DIR "/", 10);
        std::ostringstream errors;
        EXPECT_EQ(RunProgram(run.shell, errors), 0) << c.what;
        EXPECT_EQ(CountShown("Your labs and settings cannot be saved on this computer."), 1) << c.what;
        EXPECT_GE(run.ticks.ticksAtPress, 10) << c.what << ": the lab ran on";
    }
    // Without the desktop's box the child reads it in the window and
    // answers it with Enter; the lab behind it then starts as always.
    {
        const platform::MessageBoxHandler scripted = platform::SetMessageBoxHandler({});
        platform::SetDesktopMessageBoxFails(true);
        int shows = 0;
        std::string seen;
        platform::SetAlertObserver([&](const platform::AlertLayout& l) {
            if (++shows > 1)
                return;
            for (const std::string& line : l.lines)
                seen += line;
            platform::Event enter;
            enter.kind = platform::EventKind::KeyDown;
            enter.key = platform::kVkReturn;
            platform::PostEvent(enter);
        });
        platform::ClearEvents();
        ResetHomeModule();
        ScopedVariable home("XDG_DATA_HOME", (folders.Root() / "file" / "home").c_str());
        ProgramRun run(ZARAVI_TEST_DATA_DIR "/", 10);
        std::ostringstream errors;
        EXPECT_EQ(RunProgram(run.shell, errors), 0);
        EXPECT_EQ(shows, 1);
        EXPECT_EQ(seen, "Your labs and settings cannot be saved on this computer.");
        EXPECT_GE(run.ticks.ticksAtPress, 10) << "the lab ran on";
        platform::SetAlertObserver({});
        platform::SetDesktopMessageBoxFails(false);
        platform::SetMessageBoxHandler(scripted);
        run.End();
    }
    // A home that can be written says nothing.
    shown.clear();
    ResetHomeModule();
    {
        ProgramRun run(ZARAVI_TEST_DATA_DIR "/", 10);
        std::ostringstream errors;
        EXPECT_EQ(RunProgram(run.shell, errors), 0);
        EXPECT_EQ(CountShown("Your labs"), 0);
    }
}

// A disk with no byte free lets the start make an empty file, but no save
// can be written there: the child is told once, at the start, and the lab
// runs on. Each folder on a small file system of its own (in a mount
// namespace of a child process, so nothing stays mounted), filled to its
// last byte; skipped where none can be mounted.
TEST_F(ExitStatusTest, AFullDiskIsToldOnceAtTheStart)
{
    enum { kTold = 0, kCannotMount = 77, kNotFull, kNotTold, kStopped };
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        SCOPED_TRACE(variable);
        const fs::path disk = folders.Root() / (std::string("full-") + variable);
        fs::create_directory(disk);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (!testsupport::MountSmallDisk(disk))
                ::_exit(kCannotMount);
            if (!testsupport::FillDisk(disk))
                ::_exit(kNotFull);
            ScopedVariable home(variable, disk.c_str());
            shown.clear();
            platform::ClearEvents();
            ResetHomeModule();
            int outcome = kTold;
            {
                ProgramRun run(ZARAVI_TEST_DATA_DIR "/", 10);
                std::ostringstream errors;
                if (RunProgram(run.shell, errors) != 0 || run.ticks.ticksAtPress < 10)
                    outcome = kStopped;
                else if (CountShown("Your labs and settings cannot be saved on this computer.") != 1)
                    outcome = kNotTold;
            }
            ::_exit(outcome);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        if (WEXITSTATUS(status) == kCannotMount)
            GTEST_SKIP() << "no small file system can be mounted here (needs root and mount namespaces)";
        EXPECT_EQ(WEXITSTATUS(status), kTold) << "78: the disk did not fill, 79: not told once at the start, "
                                                 "80: the lab did not run on";
    }
}

// A second copy ends before it makes a window; without the desktop's box
// its alert still shows, in a window made for it, until the child answers.
TEST_F(ExitStatusTest, ASecondCopysAlertIsShownInAWindowOfItsOwn)
{
    const platform::MessageBoxHandler scripted = platform::SetMessageBoxHandler({});
    platform::SetDesktopMessageBoxFails(true);
    platform::SingleInstanceLock first(LoadStringResource(kIdsAppTitle));
    ASSERT_TRUE(first.Acquire());
    int shows = 0;
    std::string seen;
    bool windowShown = false;
    platform::SetAlertObserver([&](const platform::AlertLayout& l) {
        if (++shows > 1)
            return;
        windowShown = platform::Window::Main() && platform::Window::Main()->IsShown();
        for (const std::string& line : l.lines)
            seen += line;
        platform::Event enter;
        enter.kind = platform::EventKind::KeyDown;
        enter.key = platform::kVkReturn;
        platform::PostEvent(enter);
    });
    {
        CTlxApp shell;
        TestEngine program;
        std::ostringstream errors;
        EXPECT_EQ(RunProgram(shell, errors), 1);
        program.Exit();
    }
    EXPECT_EQ(shows, 1);
    EXPECT_TRUE(windowShown);
    EXPECT_EQ(seen, "The lab is already running.");
    EXPECT_EQ(platform::Window::Main(), nullptr) << "the alert's window went with it";
    platform::SetAlertObserver({});
    platform::SetDesktopMessageBoxFails(false);
    platform::SetMessageBoxHandler(scripted);
}
