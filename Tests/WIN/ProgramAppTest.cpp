// SPDX-License-Identifier: GPL-3.0-or-later
// The program's application object: what it tells the engine, and its intro.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/CUserPrefs.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/HomeModule.h"
#include "Engine/Core/PrefsHost.h"
#include "Engine/Core/ResFileFormat.h"
#include "Engine/Core/ResourceId.h"
#include "Platform/AudioStepped.h"
#include "Platform/Clock.h"
#include "Visual/Base/EIdleList.h"
#include "Visual/Base/VisualClock.h"
#include "Platform/EventLoop.h"
#include "Platform/Settings.h"
#include "Platform/Trace.h"
#include "Support/TempFolder.h"
#include "WIN/COrvanApp.h"
#include "WIN/COrvanPrefs.h"

namespace fs = std::filesystem;

namespace {

// A module file with one resource of each given tag and id.
void WriteModuleFile(const fs::path& file, const std::vector<std::pair<const char*, int>>& resources)
{
    fs::create_directories(file.parent_path());
    resfile::CResFileWriter writer;
    // Each resource gets the same eight bytes as its body. What the tests vary is whether an entry
    // with the tag and id is in the file at all.
    for (const auto& [tag, id] : resources)
        writer.Add(MakeResTag(tag), static_cast<uint16_t>(id), {'i', 'n', 't', 'r', 'o', '.', 'a', 'v'});
    // The image is binary and can hold zero bytes, so the string is built from an iterator pair;
    // built from a char pointer it would end at the first zero.
    const std::vector<uint8_t> bytes = writer.Build();
    testsupport::WriteText(file, std::string(bytes.begin(), bytes.end()));
}

// A movie whose position each reading is scripted.
class ScriptedMovies : public CIntroMovies {
public:
    bool MovieExists(int16_t id) override
    {
        log.push_back("exists " + std::to_string(id));
        return exists;
    }
    // The object itself serves as the movie handle: it is not null, and the other calls ignore it
    // because only one movie is ever scripted.
    void* NewMovie(int16_t x, int16_t y, int16_t id) override
    {
        log.push_back("new " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(id));
        return this;
    }
    int32_t MovieDuration(void*) override { return duration; }
    void MovieStart(void*) override
    {
        log.push_back("start");
        // Sampled at the moment the movie starts, because a check after PlayIntro returns could
        // not tell what the driver's state was then. The null test covers a start before a driver
        // has been made.
        driverHeldWhilePlaying = audio && audio->Held();
    }
    // The counter goes up before the script is asked, so the first reading is number 1 and
    // afterwards readings equals the number of times the position was asked for.
    int32_t MovieGetTime(void*) override { return time(++readings); }
    void KillMovie(void*) override { log.push_back("kill"); }

    bool exists = true;
    int32_t duration = 1000;
    std::function<int32_t(int)> time = [](int) { return 0; };
    int readings = 0;
    std::vector<std::string> log;
    // Not owned: the fixture's driver factory sets it to the driver it made last, and the pointer
    // is good only as long as that driver lives.
    platform::SteppedAudioDriver* audio = nullptr;
    bool driverHeldWhilePlaying = true;
};

// Builds the program object over a stepped clock, a stepped sound driver and scripted movies.
// Members are destroyed in reverse order, so the clock and the movies, declared before app,
// outlive it.
class ProgramAppTest : public ::testing::Test {
protected:
    ProgramAppTest()
    {
        // Events left in the queue by an earlier test could be taken for a press that ends the
        // intro.
        platform::ClearEvents();
        // Installed before the program object is made, so that a driver it asks for comes from
        // here. The lambda keeps this, which is why the destructor must put the old factory back.
        mOldFactory = platform::SetAudioDriverFactory([this](const platform::AudioFormat& format) {
            auto driver = std::make_unique<platform::SteppedAudioDriver>(format);
            movies.audio = driver.get();
            return driver;
        });
        app = std::make_unique<COrvanApp>();
        app->SetIntroMovies(&movies);
    }
    ~ProgramAppTest() override
    {
        // The program goes first, while its movies and the driver factory are still in place; only
        // then is the old factory restored.
        app.reset();
        platform::SetAudioDriverFactory(std::move(mOldFactory));
        platform::ClearEvents();
    }
    // Starts the engine over a module 0 file that holds the intro's resource.
    void InitWithIntro(bool withResource = true)
    {
        std::vector<std::pair<const char*, int>> resources;
        // Without the resource the file is still written, only with no entries, so the engine
        // starts the same way in both cases.
        if (withResource)
            resources.push_back({"MOV", COrvanApp::kIntroMovie});
        WriteModuleFile(tree / "Zaravi0.res", resources);
        app->SetLocalResourceFolder(tree.Path().string() + "/");
        app->Init();
        // A failed ASSERT leaves only this helper, not the test that called it; the test is marked
        // failed but runs on.
        ASSERT_TRUE(app->IsInitComplete());
    }

    testsupport::ScopedUserFolders folders;
    testsupport::TempFolder tree;
    platform::SteppedClock clock{10000};
    platform::ScopedClock scopedClock{clock};
    ScriptedMovies movies;
    std::unique_ptr<COrvanApp> app;

private:
    platform::AudioDriverFactory mOldFactory;
};

} // namespace

TEST_F(ProgramAppTest, WhatTheProgramTellsTheEngine)
{
    EXPECT_STREQ(app->GetShortName(), "Zaravi");
    EXPECT_STREQ(app->GetVersion(), "1.01");
    EXPECT_EQ(app->GetHomeModule(), 1);
    EXPECT_EQ(app->RunAdultSection(), 1);
    EXPECT_FALSE(app->IsTPActive() || app->IsNetLaunched() || app->IsLauncherLaunched());
    int32_t w = 0, h = 0;
    app->GetScreenSize(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);

    // 0, 1000 and 2000 have listed gammas; 1 and -1000 stand for any other palette id and get 1.4,
    // the same as 2000.
    struct {
        int32_t palette;
        double gamma;
    } gammas[] = {{0, 0.7}, {1000, 1.2}, {2000, 1.4}, {1, 1.4}, {-1000, 1.4}};
    for (const auto& g : gammas)
        EXPECT_DOUBLE_EQ(app->GetGamma(g.palette), g.gamma) << g.palette;

    // The fields must agree with each other: one channel of 8 bits gives a block of 1 byte, and
    // 22050 blocks a second give 22050 bytes a second.
    SCoreWaveFormat f;
    app->GetWaveFormat(&f);
    EXPECT_EQ(f.formatTag, 1);
    EXPECT_EQ(f.channels, 1);
    EXPECT_EQ(f.samplesPerSec, 22050u);
    EXPECT_EQ(f.bitsPerSample, 8);
    EXPECT_EQ(f.blockAlign, 1);
    EXPECT_EQ(f.avgBytesPerSec, 22050u);

    // The settings block: 34 bytes, reset to four ones and zeros.
    int16_t size = 0;
    AppPrefsBlock* block = app->GetAppPrefsBlock(&size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 34);
    // Two fields are changed first, so that the reset has something to undo. The ones are 16-bit
    // values written low byte first: bytes 0, 2, 4 and 6 are 1 and the other thirty are 0.
    block->meterA = 7;
    block->unused0 = 0;
    app->ResetAppPrefsBlock();
    uint8_t bytes[AppPrefsBlock::kSize];
    block->WriteTo(bytes);
    for (size_t i = 0; i < sizeof bytes; ++i)
        EXPECT_EQ(bytes[i], (i < 8 && i % 2 == 0) ? 1 : 0) << i;
}

TEST_F(ProgramAppTest, IdleListsRunOnTheEnginesTicksWhileTheProgramLives)
{
    // The program object installs the engine's tick count and update for
    // the idle lists; without them a requested redraw would do nothing.
    TickSource ticks = SetTickSource(nullptr);
    EngineUpdate update = SetEngineUpdate(nullptr);
    ASSERT_NE(ticks, nullptr);
    EXPECT_NE(update, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(ticks()), TickCount());
    // Both are put back before the program object goes; otherwise they would already be null and
    // the checks after the reset would prove nothing about its destructor.
    SetTickSource(ticks);
    SetEngineUpdate(update);
    app.reset();
    EXPECT_EQ(SetTickSource(nullptr), nullptr) << "removed with the program object";
    EXPECT_EQ(SetEngineUpdate(nullptr), nullptr);
}

TEST_F(ProgramAppTest, ModuleTable)
{
    EXPECT_EQ(app->ApplicationJumpTable(1), GetHomeModuleTable());
    for (unsigned module : {2u, 5u}) {
        ModuleJumpTable* t = app->ApplicationJumpTable(module);
        ASSERT_NE(t, nullptr);
        EXPECT_NE(t->create, nullptr);
        ASSERT_NE(t->staticClick, nullptr);
        ASSERT_NE(t->textClick, nullptr);
        // The handlers are called with a null item and must still answer 1.
        EXPECT_EQ(t->staticClick(nullptr, 3), 1);
        EXPECT_EQ(t->textClick(nullptr, 0), 1);
    }
    EXPECT_NE(app->ApplicationJumpTable(2), app->ApplicationJumpTable(5));
    // Module 4 does have a table, but an empty one, equal to a default-made table byte for byte.
    // That differs from the numbers below, which get no table and a trace message.
    ModuleJumpTable* empty = app->ApplicationJumpTable(4);
    ASSERT_NE(empty, nullptr);
    const ModuleJumpTable none;
    EXPECT_EQ(std::memcmp(empty, &none, sizeof none), 0);

    std::string traced;
    auto old = platform::SetTraceSink([&traced](const std::string& s) { traced += s; });
    for (unsigned module : {0u, 3u, 6u, 99u})
        EXPECT_EQ(app->ApplicationJumpTable(module), nullptr) << module;
    // The sink holds a reference to the local string, so it must be removed before the test
    // returns.
    platform::SetTraceSink(old);
    EXPECT_NE(traced.find("!!!ERROR!!! Invalid module num passed to COrvanApp::ApplicationJumpTable()."),
              std::string::npos);
}

TEST_F(ProgramAppTest, UserNameAndFolderComeFromTheStoreAndTheUserList)
{
    COrvanPrefs prefs;
    prefs.Reset();
    SetAppPrefs(&prefs);
    // The name shown and the folder differ in case on purpose: the folder must come from the
    // list's value, "guest", not from the key.
    platform::IniFile::Named("Ruvuzivi.ini").WriteString("User List", "Guest", "guest");
    char name[64], folder[260];
    EXPECT_TRUE(app->GetUserNameAndPath(name, sizeof name, folder, sizeof folder));
    EXPECT_STREQ(name, "Guest");
    EXPECT_EQ(std::string(folder), GetUserFolder("Guest"));
    EXPECT_EQ(std::string(folder), GetUserBaseFolder() + "guest/");
    // Cut to the buffers.
    char small[4], tiny[6];
    // Truncation still counts as success, and the closing zero is part of the size: 4 bytes hold
    // "Gue" and 6 bytes hold five characters of the path.
    EXPECT_TRUE(app->GetUserNameAndPath(small, sizeof small, tiny, sizeof tiny));
    EXPECT_STREQ(small, "Gue");
    EXPECT_EQ(std::string(tiny), GetUserFolder("Guest").substr(0, 5));
    // The store is a local object, so the global pointer to it is cleared before it goes out of
    // scope.
    SetAppPrefs(nullptr);
    // Without the store there is no user.
    EXPECT_FALSE(app->GetUserNameAndPath(name, sizeof name, folder, sizeof folder));
    EXPECT_STREQ(name, "");
}

TEST_F(ProgramAppTest, IntroPlaysToItsEndWithTheSoundDriverKeptForItsSound)
{
    InitWithIntro();
    // Readings 1 to 3 give 0, reading 4 gives 100, and reading 13 gives (13 - 3) * 100 = 1000, the
    // movie's duration, which ends the intro.
    movies.time = [](int n) { return n < 4 ? 0 : (n - 3) * 100; };
    app->PlayIntro();
    EXPECT_EQ(movies.log, (std::vector<std::string>{"exists 100", "new 120,90 100", "start", "kill"}));
    EXPECT_TRUE(movies.driverHeldWhilePlaying);
    EXPECT_TRUE(movies.audio->Held());
    EXPECT_EQ(movies.readings, 13); // three before it starts, ten to 1000
}

TEST_F(ProgramAppTest, IntroThatNeverStartsOrStallsIsGivenUp)
{
    InitWithIntro();
    // The first movie stays at 0. The second moves through 10, 20, 30 and 40 and then stays at 50,
    // so the wait has to be measured from its last progress.
    struct Case {
        const char* what;
        std::function<int32_t(int)> time;
    } cases[] = {
        {"never starts", [](int) { return 0; }},
        {"stalls", [](int n) { return n < 5 ? n * 10 : 50; }},
    };
    for (const Case& c : cases) {
        movies.log.clear();
        movies.readings = 0;
        movies.time = c.time;
        const uint64_t start = clock.Milliseconds();
        app->PlayIntro();
        const uint64_t took = clock.Milliseconds() - start;
        EXPECT_GE(took, 4900u) << c.what;
        EXPECT_LE(took, 6000u) << c.what;
        EXPECT_EQ(movies.log.back(), "kill") << c.what;
        EXPECT_TRUE(movies.audio->Held()) << c.what;
    }
}

TEST_F(ProgramAppTest, PressDuringTheIntroEndsItAtOnce)
{
    InitWithIntro();
    // At reading 2 the position is still 0; by reading 8 it is 80, the movie having moved since
    // reading 4.
    for (int pressAt : {2, 8}) { // before and after the movie started
        movies.log.clear();
        movies.readings = 0;
        // The press is posted from inside a position reading, so it arrives at an exact point; a
        // count equal to pressAt then shows that the position was not read again.
        movies.time = [pressAt](int n) {
            if (n == pressAt) {
                platform::Event press;
                press.kind = platform::EventKind::LButtonDown;
                platform::PostEvent(press);
            }
            return n < 4 ? 0 : n * 10;
        };
        app->PlayIntro();
        EXPECT_EQ(movies.readings, pressAt) << pressAt;
        EXPECT_EQ(movies.log.back(), "kill");
        EXPECT_FALSE(platform::HasPendingEvents()) << "the press was taken";
    }
}

TEST_F(ProgramAppTest, NoIntroWithoutItsResourceOrItsFile)
{
    InitWithIntro(false);
    app->PlayIntro();
    EXPECT_TRUE(movies.log.empty());
    // The engine is shut down before the second start, which writes the module file again, this
    // time with the resource.
    app->Exit();
    InitWithIntro(true);
    // Now the resource is found but the movie is not: the log stops after the question, with no
    // movie made and so none to kill.
    movies.exists = false;
    app->PlayIntro();
    EXPECT_EQ(movies.log, (std::vector<std::string>{"exists 100"}));
}

TEST_F(ProgramAppTest, PreferenceCodeReachesTheEngineWhileItLives)
{
    InitWithIntro(false);
    // A reference, not a copy, so the checks after the reset see what the program's destructor
    // left in the host.
    const PrefsHost& host = GetPrefsHost();
    int16_t size = 0;
    EXPECT_EQ(host.AppBlock(), app->GetAppPrefsBlock(&size));
    EXPECT_EQ(host.userPrefs, &app->GetUserPrefs());
    EXPECT_EQ(host.shortName, "Zaravi");
    EXPECT_FALSE(host.IsNetworkInstall());
    EXPECT_FALSE(host.IsTPActive() || host.IsNetLaunched() || host.IsLauncherLaunched());
    EXPECT_EQ(host.LauncherSwapFile(), "");
    app.reset();
    EXPECT_EQ(host.AppBlock(), nullptr);
    EXPECT_EQ(host.userPrefs, nullptr);
    EXPECT_FALSE(host.isNetworkInstall);
}

TEST_F(ProgramAppTest, IntroEndsWhenItWrapsOrOutlastsItsLength)
{
    // Readings 4 to 11 climb from 100 to 800 and reading 12 falls back to 40, well short of the
    // duration of 1000. The drop itself must end the intro.
    InitWithIntro();
    // A repeating movie back near its start has ended.
    movies.time = [](int n) { return n < 4 ? 0 : n < 12 ? (n - 3) * 100 : 40; };
    app->PlayIntro();
    EXPECT_EQ(movies.readings, 12); // 800, then 40

    EXPECT_EQ(movies.log.back(), "kill");
    // One whose time creeps on, never reaching its length, is given up
    // after its length and the stall limit (1000 = 100 ticks, then 300).
    movies.log.clear();
    movies.readings = 0;
    // Each reading is one higher than the last, so the movie never counts as stalled, and only the
    // limit on the whole playing time can stop it.
    movies.time = [](int n) { return n; };
    const uint64_t start = clock.Milliseconds();
    app->PlayIntro();
    const uint64_t took = clock.Milliseconds() - start;
    // The two limits add up to 400 ticks; 6500 to 7000 ms for them allows a tick of 16.25 to 17.5
    // ms.
    EXPECT_GE(took, 6500u);
    EXPECT_LE(took, 7000u);
    EXPECT_EQ(movies.log.back(), "kill");
}
