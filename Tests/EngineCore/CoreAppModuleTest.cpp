#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CIdleList.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/ResFileFormat.h"
#include "Platform/Clock.h"
#include "Platform/CommandLine.h"
#include "Platform/EventLoop.h"
#include "Platform/VirtualKeys.h"
#include "Support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> gLog;
void Log(const std::string& s) { gLog.push_back(s); }

// ---- recording descriptors for modules 1 and 3 ----
void Create1() { Log("create 1"); }
void Started1() { Log("started 1"); }
void Exit1() { Log("exit 1"); }
void State1(int32_t code) { Log("state 1 " + std::to_string(code)); }
void Create3() { Log("create 3"); }
void Started3() { Log("started 3"); }
void Exit3() { Log("exit 3"); }
void State3(int32_t code) { Log("state 3 " + std::to_string(code)); }

int gTicks = 0;
bool gTickWaits = false;
bool gTickAsksExit = false;
void Tick1()
{
    ++gTicks;
    if (gTickWaits)
        Wait(3);
    if (gTickAsksExit)
        RequestModuleExit();
}

int32_t gLastKey = 0;
int32_t Key1(int16_t key)
{
    gLastKey = key;
    return 7;
}

int16_t gClickResult = 0;
bool gClickSwitches = false;
int32_t gModuleSeenInClick = -1;
int16_t Click1(CPoint16 p)
{
    Log("click " + std::to_string(p.x) + "," + std::to_string(p.y));
    if (gClickSwitches) {
        SwitchToModule(3);
        gModuleSeenInClick = GetCoreApp()->GetCurrentModule();
    }
    return gClickResult;
}

ModuleJumpTable MakeTable1()
{
    ModuleJumpTable t;
    t.create = &Create1;
    t.started = &Started1;
    t.exit = &Exit1;
    t.state = &State1;
    t.tick = &Tick1;
    t.key = &Key1;
    t.click = &Click1;
    return t;
}
ModuleJumpTable MakeTable3()
{
    ModuleJumpTable t;
    t.create = &Create3;
    t.started = &Started3;
    t.exit = &Exit3;
    t.state = &State3;
    return t;
}
ModuleJumpTable gTable1 = MakeTable1();
ModuleJumpTable gTable3 = MakeTable3();

// Counts ticks through the sound service and records the module sounds.
class SoundLog : public CCoreSoundPort {
public:
    int Init(const SCoreWaveFormat&) override { return 1; }
    bool VolumeSupported() override { return false; }
    void Service() override { ++services; }
    void PurgeAllSounds() override {}
    void OnActivateApp(bool) override {}
    void ReleaseDriver() override {}
    bool PlayOnFreeChannel(int16_t id) override
    {
        Log("play " + std::to_string(id));
        return true;
    }
    void QueueSound(int16_t id, int16_t channel, int16_t times) override
    {
        Log("queue " + std::to_string(id) + " on " + std::to_string(channel) + " x" + std::to_string(times));
    }
    int services = 0;
};

class ModuleApp : public CCoreApp {
public:
    ~ModuleApp() override { Exit(); }
    const char* GetShortName() override { return "Zaravi"; }
    const char* GetTitle() override { return "Test Lab"; }
    const char* GetVersion() override { return "1.01"; }
    void AfterInit() override {}
    void BeforeExit() override {}
    ModuleJumpTable* ApplicationJumpTable(unsigned module) override
    {
        return module == 1 ? &gTable1 : module == 3 ? &gTable3 : nullptr;
    }
    void Quit() override { ++quits; }
    int16_t RunAdultSection() override
    {
        ++adultRuns;
        return 1;
    }
    bool GetUserNameAndPath(char*, int, char*, int) override { return false; }
    void GetScreenSize(int32_t* w, int32_t* h) override
    {
        *w = 640;
        *h = 480;
    }
    int quits = 0;
    int adultRuns = 0;
};

struct Pnt {
    int id;
    int16_t x, y;
};

// A module file holding the given PNT resources.
void WriteModule(const fs::path& folder, int module, const std::vector<Pnt>& points)
{
    fs::create_directories(folder);
    std::string bytes(resfile::kHeaderSize, '\0');
    std::vector<resfile::SEntry> entries;
    for (const Pnt& p : points) {
        resfile::SEntry e;
        e.tag = MakeResTag("PNT");
        e.id = static_cast<uint16_t>(module * 1000 + p.id);
        e.offset = static_cast<uint32_t>(bytes.size());
        e.size = 4;
        entries.push_back(e);
        const char data[4] = {char(p.x & 0xFF), char((p.x >> 8) & 0xFF), char(p.y & 0xFF), char((p.y >> 8) & 0xFF)};
        bytes.append(data, 4);
    }
    resfile::SHeader h;
    h.directoryOffset = static_cast<uint32_t>(bytes.size());
    uint8_t header[resfile::kHeaderSize];
    resfile::EncodeHeader(h, header);
    bytes.replace(0, resfile::kHeaderSize, reinterpret_cast<const char*>(header), resfile::kHeaderSize);
    for (const resfile::SEntry& e : entries) {
        uint8_t out[resfile::kEntrySize];
        resfile::EncodeEntry(e, out);
        bytes.append(reinterpret_cast<const char*>(out), resfile::kEntrySize);
    }
    testsupport::WriteText(folder / ("Zaravi" + std::to_string(module) + ".res"), bytes);
}

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gLog.clear();
        gTicks = 0;
        gTickWaits = gTickAsksExit = gClickSwitches = false;
        gClickResult = 0;
        gLastKey = 0;
        platform::ClearEvents();
        platform::ReleaseAllKeys();
        platform::SetCommandLine("/LM");
        const fs::path local = tree / "local";
        WriteModule(local, 0, {});
        WriteModule(local, 1, {{0, 0, 0}});
        WriteModule(local, 3, {});
        app.SetLocalResourceFolder(local.string() + "/");
        app.SetSoundPort(&sound);
        app.Init();
        ASSERT_TRUE(app.IsInitComplete());
    }
    void TearDown() override
    {
        platform::SetCommandLine("");
        platform::ReleaseAllKeys();
        platform::ClearEvents();
    }
    void Started()
    {
        app.SafePaint();
        ASSERT_TRUE(app.IsRunning());
        gLog.clear();
        sound.services = 0;
    }

    testsupport::ScopedUserFolders folders;
    testsupport::TempFolder tree;
    platform::SteppedClock clock{100000};
    platform::ScopedClock scoped{clock};
    SoundLog sound;
    ModuleApp app;
};

} // namespace

TEST_F(ModuleTest, EnteringAModuleCreatesNotifiesAndStartsItLeavingItExits)
{
    app.SafePaint();
    EXPECT_EQ(gLog, (std::vector<std::string>{"create 1", "state 1 1", "started 1"}));
    gLog.clear();
    SwitchToModule(3);
    EXPECT_EQ(gLog, (std::vector<std::string>{"exit 1", "create 3", "state 3 1", "started 3"}));
    EXPECT_EQ(app.GetCurrentModule(), 3);
    EXPECT_EQ(app.GetPreviousModule(), 1);
    gLog.clear();
    // Entering the current module again keeps the previous one and says so.
    ReloadModule();
    EXPECT_EQ(gLog, (std::vector<std::string>{"exit 3", "create 3", "state 3 1", "started 3"}));
    EXPECT_EQ(app.GetPreviousModule(), 1);
    gLog.clear();
    app.GoBack();
    EXPECT_EQ(app.GetCurrentModule(), 1);
    EXPECT_EQ(gLog.front(), "exit 3");
    // Going back from the home module quits.
    app.GoBack();
    EXPECT_EQ(app.quits, 1);
    CRect16 screen;
    EXPECT_EQ(GetScreenMode(&screen), 3);
    EXPECT_EQ(screen.right, 640);
    EXPECT_EQ(screen.bottom, 480);
}

TEST_F(ModuleTest, ModuleOriginFromItsPointResources)
{
    struct Case {
        std::vector<Pnt> points;
        int16_t x, y;
    } cases[] = {
        {{{0, 10, 20}}, 10, 20},
        {{{0, -5, 7}, {1, 100, 100}}, -5, 7},   // PNT 0 wins
        {{{1, 600, 400}}, 20, 40},              // PNT 1 is a size, centred
        {{{1, 641, 481}}, 0, 0},                // halves truncate toward zero
        {{}, 64, 69},                           // none: a centred 512 x 342
    };
    for (const Case& c : cases) {
        WriteModule(tree / "local", 3, c.points);
        app.LoadModuleOrigin(3);
        app.CloseModuleResFile(3);
        app.OpenModuleResFile(3, false);
        app.LoadModuleOrigin(3);
        EXPECT_EQ(app.GetModuleOriginX(), c.x);
        EXPECT_EQ(app.GetModuleOriginY(), c.y);
        app.CloseModuleResFile(3);
    }
}

TEST_F(ModuleTest, WaitZeroRunsOneTickAndTheModuleTickRunsOncePerSixtieth)
{
    Started();
    Wait(0);
    EXPECT_EQ(sound.services, 1);
    gTicks = 0;
    clock.Advance(17);
    app.Tick();
    app.Tick();
    EXPECT_EQ(gTicks, 1);
    clock.Advance(17);
    app.Tick();
    EXPECT_EQ(gTicks, 2);
    // Wait(3) ticks until three sixtieths have passed, sleeping between.
    sound.services = 0;
    const uint32_t start = TickCount();
    Wait(3);
    EXPECT_GE(TickCount() - start, 3u);
    EXPECT_LE(sound.services, 5);
}

TEST_F(ModuleTest, TickEntryThatWaitsIsNotEnteredAgain)
{
    Started();
    gTickWaits = true;
    gTicks = 0;
    clock.Advance(17);
    app.Tick();
    EXPECT_EQ(gTicks, 1);
    // The sounds went on being served during the wait.
    EXPECT_GE(sound.services, 3);
    EXPECT_FALSE(app.IsModuleTickRunning());
}

TEST_F(ModuleTest, ExitRequestIsServedBeforeAnythingElseInThatTick)
{
    Started();
    SwitchToModule(3);
    gTickAsksExit = true;
    // Module 3 has no tick entry: ask from outside.
    RequestModuleExit();
    sound.services = 0;
    gLog.clear();
    clock.Advance(17);
    app.Tick();
    EXPECT_EQ(app.GetCurrentModule(), 1);
    EXPECT_EQ(sound.services, 0);
    EXPECT_EQ(gLog.front(), "exit 3");
    EXPECT_FALSE(app.HasExitRequest());
}

TEST_F(ModuleTest, ClickRoutingBusyCountAndTheClickLimitsExclusiveEdges)
{
    Started();
    CRect16 limit(100, 100, 200, 150);
    SetClickLimit(&limit);
    struct Case {
        int x, y;
        bool reaches;
    } cases[] = {{100, 100, true}, {199, 149, true}, {200, 120, false}, {150, 150, false}, {99, 120, false}};
    for (const Case& c : cases) {
        gLog.clear();
        app.SafeMouseDownAt(CPoint16(c.x, c.y));
        EXPECT_EQ(!gLog.empty(), c.reaches) << c.x << "," << c.y;
    }
    SetClickLimit(nullptr);
    gLog.clear();
    gClickResult = 5;
    EXPECT_EQ(app.SafeMouseDownAt(CPoint16(639, 479)), 5);
    int16_t x = 0, y = 0;
    app.GetLastClick(&x, &y);
    EXPECT_EQ(x, 639);
    EXPECT_EQ(y, 479);
    app.SetBusy(true);
    gLog.clear();
    EXPECT_EQ(app.SafeMouseDownAt(CPoint16(1, 1)), 1);
    EXPECT_EQ(app.SafeKeyDown('K'), 1);
    EXPECT_TRUE(gLog.empty());
    EXPECT_EQ(gLastKey, 0);
    app.SetBusy(false);
}

TEST_F(ModuleTest, ModuleSwitchAskedInsideAClickHappensAfterIt)
{
    Started();
    gClickSwitches = true;
    app.SafeMouseDownAt(CPoint16(5, 5));
    EXPECT_EQ(gModuleSeenInClick, 1);
    EXPECT_EQ(app.GetCurrentModule(), 3);
}

TEST_F(ModuleTest, EngineKeys)
{
    Started();
    using platform::kVkControl;
    struct Case {
        int key;
        bool control, alt, shift;
        bool quitAllowed, adultAllowed;
        int quits, adultRuns;
        int moduleKey; // what the module's key entry saw (0: nothing)
    } cases[] = {
        {'Q', true, false, false, true, true, 1, 0, 0},
        {'Q', true, false, false, false, true, 0, 0, 'Q'},
        {'X', true, false, false, false, true, 1, 0, 0},
        {'X', false, false, false, true, true, 0, 0, 'X'},
        {'A', true, true, false, true, true, 0, 1, 0},
        {'A', true, false, true, true, true, 0, 1, 0},
        {'A', true, true, false, true, false, 0, 0, 'A'},
        {'A', true, false, false, true, true, 0, 0, 'A'},
    };
    for (const Case& c : cases) {
        platform::SetKeyDown(kVkControl, c.control);
        platform::SetKeyDown(platform::kVkMenu, c.alt);
        platform::SetKeyDown(platform::kVkShift, c.shift);
        EnableQuitKey(c.quitAllowed);
        EnableAdultSectionKey(c.adultAllowed);
        app.quits = app.adultRuns = 0;
        gLastKey = 0;
        app.SafeKeyDown(c.key);
        EXPECT_EQ(app.quits, c.quits) << char(c.key) << c.control << c.alt << c.shift;
        EXPECT_EQ(app.adultRuns, c.adultRuns) << char(c.key) << c.control << c.alt << c.shift;
        EXPECT_EQ(gLastKey, c.moduleKey) << char(c.key) << c.control << c.alt << c.shift;
        EXPECT_EQ(app.GetCurrentModule(), 1);
    }
    platform::ReleaseAllKeys();
}

TEST_F(ModuleTest, SubModuleContextIsSavedAndRestoredWithItsObjectsAlive)
{
    Started();
    CIdle* idler = app.GetIdleList()->AddIdler([] {}, 5);
    EnterSubModule(3);
    EXPECT_EQ(InSubModule(), 1);
    EXPECT_EQ(app.GetCurrentModule(), 3);
    EXPECT_EQ(app.GetIdleList()->Count(), 0u);
    EXPECT_EQ(gLog, (std::vector<std::string>{"state 1 5", "create 3", "state 3 1", "started 3"}));
    gLog.clear();
    LeaveSubModule();
    EXPECT_EQ(InSubModule(), 0);
    EXPECT_EQ(app.GetCurrentModule(), 1);
    EXPECT_EQ(gLog, (std::vector<std::string>{"exit 3", "state 1 6"}));
    ASSERT_EQ(app.GetIdleList()->Count(), 1u);
    EXPECT_EQ(app.GetIdleList()->Find(idler->Callback()), idler);
}

TEST_F(ModuleTest, ModuleSoundsPlayUnlessLM)
{
    platform::SetCommandLine("");
    app.SafePaint();
    std::vector<std::string> sounds;
    for (const std::string& s : gLog)
        if (s.rfind("play", 0) == 0 || s.rfind("queue", 0) == 0)
            sounds.push_back(s);
    EXPECT_EQ(sounds, (std::vector<std::string>{"play 991", "queue 990 on 1 x1"}));
    gLog.clear();
    platform::SetCommandLine("-x /LM");
    SwitchToModule(3);
    for (const std::string& s : gLog)
        EXPECT_EQ(s.rfind("play", 0), std::string::npos) << s;
}

TEST(CoreCalls, ScreenModeAndReplaceString)
{
    char text[256] = "a-b-c";
    ReplaceString(text, "-", "+-+");
    EXPECT_STREQ(text, "a+-+b+-+c");
    ReplaceString(text, "", "x");
    EXPECT_STREQ(text, "a+-+b+-+c");
    char full[256];
    std::memset(full, 'y', 250);
    full[250] = '\0';
    ReplaceString(full, "y", "zz"); // would reach 500 characters: left alone
    EXPECT_EQ(std::string(full), std::string(250, 'y'));
    CRect16 r;
    EXPECT_EQ(SetShortRect(&r, 1, 2, 3, 4), &r);
    EXPECT_EQ(r.right, 3);
}

TEST_F(ModuleTest, MouseHitReportsTheButtonAndNothingUnderThePointer)
{
    int32_t kind = -1;
    intptr_t value = -1;
    EXPECT_FALSE(app.GetMouseHit(0, &kind, &value));
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(value, 0);
    platform::SetKeyDown(platform::kVkLButton, true);
    EXPECT_TRUE(app.GetMouseHit(15, &kind, &value));
    EXPECT_EQ(kind, 0);
    platform::SetKeyDown(platform::kVkLButton, false);
}
