// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CIdleList.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/ResFileFormat.h"
#include "Engine/Core/Toolbox.h"
#include "Platform/Clock.h"
#include "Platform/CommandLine.h"
#include "Platform/EventLoop.h"
#include "Platform/VirtualKeys.h"
#include "Platform/Window.h"
#include "Support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Collects, in call order, what the module entries and the stub display and sound ports report, so
// a test can compare a whole sequence of engine calls at once. ModuleApp hands the engine the jump
// tables whose entries write here, the fixture plugs in the ports, and a test then drives the app
// with presses, keys and ticks under a stepped clock. The log and the switches beside it are
// globals that outlive a test, so SetUp resets them before Init, and tests clear the log again
// just before the step they check.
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
// What QueryExit3 answers when module 3 is asked whether it may leave. With 1, ExitModule(true)
// waits for the display's animations to end before the exit entry runs.
int16_t gQueryResult = 0;
int16_t QueryExit3()
{
    Log("query 3");
    return gQueryResult;
}

// Tick1 counts its runs here and the three flags choose what else it does. They are globals
// because a jump table entry is a plain function with no object to hold state.
int gTicks = 0;
bool gTickWaits = false;
bool gTickAsksExit = false;
bool gTickSwitches = false;
void Tick1()
{
    ++gTicks;
    // The wait runs engine ticks of its own while this entry is still on the stack, which is how a
    // test finds out whether the entry gets called a second time from inside itself.
    if (gTickWaits)
        Wait(3);
    if (gTickAsksExit)
        RequestModuleExit();
    if (gTickSwitches)
        SwitchToModule(3);
}

// A handler of module 3 that asks to leave and then waits, as a module
// object's handler may: the module must still be there when the wait ends.
void LeaveThenWait(const char* who)
{
    // The request comes first so that it is pending for the whole wait. The "waited" line is
    // logged after the wait returns, so its place relative to "exit 3" tells whether the module
    // was left too early.
    RequestModuleExit();
    Wait(3);
    Log(std::string(who) + " waited");
}
int gTicks3 = 0;

// The key the module last received. Tests set it to 0 before a press, so 0 afterwards means the
// engine kept the key to itself.
int32_t gLastKey = 0;
int32_t Key1(int16_t key)
{
    gLastKey = key;
    return 7;
}

int16_t gClickResult = 0;
bool gClickSwitches = false;
// The current module as read inside Click1 right after it asked for the switch. A value of 1 means
// the switch was put off, 3 would mean it ran under the handler.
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

// A result other than 0 takes the press and becomes the result of the whole mouse call; 0 lets the
// press go on to the targets that are asked after the text.
int16_t gTextClickResult = 0;
int16_t TextClick1(CText*, int16_t word)
{
    Log("text click " + std::to_string(word));
    return gTextClickResult;
}
void Print1() { Log("print 1"); }

// Fills in the entries module 1 needs and leaves the rest, such as queryExit, as ModuleJumpTable
// initialises them.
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
    t.textClick = &TextClick1;
    t.print = &Print1;
    return t;
}
// Module 3 starts out without tick, key or click entries. Tests that need one assign it to
// gTable3, and SetUp builds the table afresh so that such an entry does not reach the next test.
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

// The display engine as the engine's input handling sees it: each thing a
// press can hit says when it is asked and takes the press when listed.
class StubDisplay : public CCoreDisplayPort {
public:
    bool IsScanning() override { return scanning; }
    // Turning scanning on also makes it ready. A test that needs scanning on but not ready clears
    // the ready member by itself afterwards.
    void SetScanning(bool on) override
    {
        scanning = on;
        ready = on;
    }
    bool IsScanReady() override { return ready; }
    void SelectScanItem() override { Log("select"); }
    void ScanTick(uint32_t) override { ++scanTicks; }
    uint32_t GetScanDwell() override { return dwell; }
    void SetScanDwell(uint32_t ms) override { dwell = ms; }
    // A fixed point unlike the ones the tests press, so a value worked out from it proves that the
    // scan point was used in place of the mouse position.
    bool GetScanPoint(CPoint16* p) override
    {
        *p = CPoint16(33, 44);
        return true;
    }
    bool IconHit(int icon, const CPoint16&) override { return Asked(icon == kExitIcon ? "exit" : "print"); }
    void ShowIconPressed(int icon, bool pressed) override
    {
        Log(std::string(icon == kExitIcon ? "exit" : "print") + (pressed ? " pressed" : " released"));
    }
    CText* TextHit(const CPoint16&, int16_t* word) override
    {
        *word = Asked("text") ? 3 : -1;
        // There is no text object here, so the stub's own address serves as a non-null marker.
        // TextClick1 leaves that parameter unnamed and does not read it.
        return *word >= 0 ? reinterpret_cast<CText*>(this) : nullptr;
    }
    // A tolerant ask is logged with a trailing "~", so the exact and the tolerant round over the
    // same target can be told apart. The result 9 differs from the 5 and 4 that the tests give to
    // the module's click and text click entries.
    bool Click(int target, const CPoint16&, bool tolerant, int16_t* result) override
    {
        std::string name = target == kAnimation ? "anim" : target == kStatic ? "static" : "spot";
        if (!Asked(name + (tolerant ? "~" : "")))
            return false;
        *result = 9;
        return true;
    }
    // The value mixes target and position: target 2 at x 33 gives 100 * 2 + 33 = 233. It is
    // written even when the target is not in the found mask.
    bool FindAt(int target, const CPoint16& p, intptr_t* value) override
    {
        *value = 100 * target + p.x;
        return (found & target) != 0;
    }
    void DrawDirty() override { Log("draw"); }
    void AnimateAndUpdate() override { ++updates; }
    // Counts updates rather than time. With the default 0 the animations have ended at once, with
    // 4 they end after the fourth AnimateAndUpdate.
    bool AnimationsEnded() override { return updates >= animationsEndAfter; }
    void InvalRect(const CRect16& r) override { Log("inval " + std::to_string(r.right)); }
    void ShowWork(int16_t effect, bool run) override { Log("show " + std::to_string(effect) + (run ? " run" : "")); }

    // Logs before it compares, so a target that turns the press down shows up as well. The log is
    // therefore the full order of asking up to the taker.
    bool Asked(const std::string& name)
    {
        Log("ask " + name);
        return takes == name;
    }
    std::string takes;
    bool scanning = false;
    bool ready = false;
    uint32_t dwell = 150;
    int scanTicks = 0;
    int updates = 0;
    int found = 0;
    int animationsEndAfter = 0;
};
// The engine gets a pointer to this table, so an entry assigned after module 3 was entered still
// takes effect.
ModuleJumpTable gTable3 = MakeTable3();

// Counts ticks through the sound service and records the module sounds.
class SoundLog : public CCoreSoundPort {
public:
    int Init(const SCoreWaveFormat&) override { return 1; }
    bool VolumeSupported() override { return false; }
    void Service() override
    {
        ++services;
        // An equality test on a rising count fires once. The default of -1 is not reached, because
        // the count starts at 0 and goes up.
        if (services == quitAfter)
            platform::SetQuitPending(true);
        if (services == inputAfter)
            platform::PostEvent(input);
        // More than 50 services end the sound unless the test set endless, so a wait for the entry
        // sound finishes even if nothing else cuts it short.
        if (services > 50 && !endless)
            playing = false; // a test that fails ends anyway
        // Notes the main window's vertical offset only when it differs from the last one noted.
        // Several services during one wait thus leave a single entry, and without a window nothing
        // is noted.
        if (platform::Window* w = platform::Window::Main(); w && (offsets.empty() || offsets.back() != w->ViewOffsetY()))
            offsets.push_back(w->ViewOffsetY());
    }
    bool IsAnySoundPlaying() override { return playing; }
    void StopAllSounds() override
    {
        // Logged only when a sound was really playing, so a stop call with nothing to stop does
        // not disturb the expected sequences.
        if (playing)
            Log("sounds stopped");
        playing = false;
    }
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
        // The queued sound counts as playing only if the test asked for it. Otherwise a module
        // entered with sounds on finds nothing to wait for and starts directly.
        playing = entrySoundPlays;
        Log("queue " + std::to_string(id) + " on " + std::to_string(channel) + " x" + std::to_string(times));
    }
    int services = 0;
    bool playing = false;
    bool entrySoundPlays = false;
    bool endless = false; // the sounds never end
    std::vector<int> offsets;
    int inputAfter = -1;
    platform::Event input;
    // A wait that never ends is ended this way, so that the test fails
    // instead of hanging.
    int quitAfter = -1;
};

class ModuleApp : public CCoreApp {
public:
    // Exit has to run here and not in the base destructor: by then the overrides of this class
    // would no longer be reached by virtual calls.
    ~ModuleApp() override { Exit(); }
    const char* GetShortName() override { return "Zaravi"; }
    const char* GetTitle() override { return "Test Lab"; }
    const char* GetVersion() override { return "1.01"; }
    void AfterInit() override {}
    void BeforeExit() override {}
    // Module 0 and other numbers have no table. The addresses of the globals are returned, not
    // copies, which lets tests swap entries while a module is running.
    ModuleJumpTable* ApplicationJumpTable(unsigned module) override
    {
        return module == 1 ? &gTable1 : module == 3 ? &gTable3 : nullptr;
    }
    // Only counts, so the app stays usable and a test can go on after a quit was asked for.
    void Quit() override { ++quits; }
    int16_t RunAdultSection() override
    {
        ++adultRuns;
        return 1;
    }
    bool GetUserNameAndPath(char*, int, char*, int) override { return false; }
    // The tests' centred origins follow from this size: a 512 x 342 module lands at (640 - 512) /
    // 2 = 64 and (480 - 342) / 2 = 69.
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
    resfile::CResFileWriter writer;
    for (const Pnt& p : points) {
        // Going through uint16_t keeps the bit pattern of negative coordinates and makes the shift
        // well defined: -5 becomes 0xFFFB and is stored low byte first as FB FF.
        const auto x = static_cast<uint16_t>(p.x), y = static_cast<uint16_t>(p.y);
        // Resource ids carry the module number in the thousands, so point 1 of module 3 is stored
        // as 3001.
        writer.Add(MakeResTag("PNT"), static_cast<uint16_t>(module * 1000 + p.id),
                   {uint8_t(x & 0xFF), uint8_t(x >> 8), uint8_t(y & 0xFF), uint8_t(y >> 8)});
    }
    const std::vector<uint8_t> bytes = writer.Build();
    // The string is built from a range, not from a C string, so zero bytes in the resource data do
    // not cut it short. The name starts with what GetShortName returns, for example Zaravi3.res.
    testsupport::WriteText(folder / ("Zaravi" + std::to_string(module) + ".res"), std::string(bytes.begin(), bytes.end()));
}

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gLog.clear();
        gTicks = 0;
        gTickWaits = gTickAsksExit = gClickSwitches = gTickSwitches = false;
        gTicks3 = 0;
        gTable3 = MakeTable3();
        gClickResult = 0;
        gTextClickResult = 0;
        gQueryResult = 0;
        gLastKey = 0;
        platform::ClearEvents();
        platform::ReleaseAllKeys();
        // With /LM no module sounds are played, which keeps "play" and "queue" lines out of the
        // log. Tests about sounds set another command line themselves.
        platform::SetCommandLine("/LM");
        const fs::path local = tree / "local";
        WriteModule(local, 0, {});
        // Point 0 at 0,0 puts the origin of module 1 in the screen's corner. Module 3 gets no
        // points and so has the centred default.
        WriteModule(local, 1, {{0, 0, 0}});
        WriteModule(local, 3, {});
        app.SetLocalResourceFolder(local.string() + "/");
        app.SetSoundPort(&sound);
        // The resource files, their folder and the sound port must be in place before this call.
        // The display port is left out; tests that need one set it later.
        app.Init();
        ASSERT_TRUE(app.IsInitComplete());
    }
    void TearDown() override
    {
        // Quit state, command line, keys and events belong to the platform layer and not to the
        // fixture, so they are put back here for whatever test runs next.
        platform::SetQuitPending(false);
        platform::SetCommandLine("");
        platform::ReleaseAllKeys();
        platform::ClearEvents();
    }
    // The first paint enters home module 1. Log and service count are cleared afterwards, so a
    // test that calls this sees only what it causes itself.
    void Started()
    {
        app.SafePaint();
        ASSERT_TRUE(app.IsRunning());
        gLog.clear();
        sound.services = 0;
    }

    // Member order matters: app comes last, so it is destroyed first, and the Exit in its
    // destructor still finds the ports, the clock and the folders alive. For the same reason clock
    // stands before the scope that refers to it.
    testsupport::ScopedUserFolders folders;
    testsupport::TempFolder tree;
    platform::SteppedClock clock{100000};
    platform::ScopedClock scoped{clock};
    SoundLog sound;
    StubDisplay display;
    ModuleApp app;
};

} // namespace

TEST_F(ModuleTest, EnteringAModuleCreatesNotifiesAndStartsItLeavingItExits)
{
    app.SafePaint();
    EXPECT_EQ(gLog, (std::vector<std::string>{"create 1", "state 1 1", "started 1"}));
    gLog.clear();
    // The old module's exit entry runs before the new one's create entry. State code 1 follows
    // create and comes before started.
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
        // The points were just rewritten, so the file is closed and opened again before the load
        // whose result is checked. Centring example: a size of 600 x 400 gives (640 - 600) / 2 =
        // 20 and (480 - 400) / 2 = 40.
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
    // 17 ms is just over a sixtieth of a second (about 16.7 ms), so one module tick is due. The
    // second Tick call at the same clock time must not run the entry again.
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
    // Three sixtieths are about 50 ms. A small number of services shows that the wait sleeps
    // between its ticks and does not spin.
    EXPECT_LE(sound.services, 5);
}

TEST_F(ModuleTest, TickEntryThatWaitsIsNotEnteredAgain)
{
    Started();
    gTickWaits = true;
    gTicks = 0;
    clock.Advance(17);
    app.Tick();
    // Tick1 is still waiting when the wait's own ticks come round, so the count staying at 1 shows
    // that those ticks skip the entry while they go on serving sounds.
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
    // No sound service means the tick left module 3 and did nothing more.
    EXPECT_EQ(sound.services, 0);
    EXPECT_EQ(gLog.front(), "exit 3");
    // Tick1 would have asked to leave again because gTickAsksExit is set, so having no request
    // pending also shows that module 1 was not ticked in the same call.
    EXPECT_FALSE(app.HasExitRequest());
}

TEST_F(ModuleTest, ClickRoutingBusyCountAndTheClickLimitsExclusiveEdges)
{
    Started();
    CRect16 limit(100, 100, 200, 150);
    SetClickLimit(&limit);
    struct Case {
        int x, y;
        // Left and top belong to the limit, right and bottom do not: 199,149 is inside, while x =
        // 200 and y = 150 are outside.
        bool reaches;
    } cases[] = {{100, 100, true}, {199, 149, true}, {200, 120, false}, {150, 150, false}, {99, 120, false}};
    for (const Case& c : cases) {
        gLog.clear();
        app.SafeMouseDownAt(CPoint16(c.x, c.y));
        EXPECT_EQ(!gLog.empty(), c.reaches) << c.x << "," << c.y;
    }
    // A null rectangle lifts the limit, so a press in the far corner of the screen reaches the
    // module again and its result 5 comes back.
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
    // While busy, both calls answer 1 as if the input had been handled, yet the module's click and
    // key entries see nothing.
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
    // Each round sets all three modifiers, on or off, so nothing carries over. The rows show that
    // Ctrl+Q needs its permission, Ctrl+X quits without it, and the A key needs Ctrl with Alt or
    // Shift. A key the engine acts on does not reach the module.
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
    // Module 1 is told with state 5 that it is being suspended and gets no exit call. On the way
    // back it gets state 6, with no second create or started.
    EXPECT_EQ(gLog, (std::vector<std::string>{"state 1 5", "create 3", "state 3 1", "started 3"}));
    gLog.clear();
    LeaveSubModule();
    EXPECT_EQ(InSubModule(), 0);
    EXPECT_EQ(app.GetCurrentModule(), 1);
    EXPECT_EQ(gLog, (std::vector<std::string>{"exit 3", "state 1 6"}));
    ASSERT_EQ(app.GetIdleList()->Count(), 1u);
    // Finding the same pointer shows that the idle list was set aside and put back, not rebuilt.
    EXPECT_EQ(app.GetIdleList()->Find(idler->Callback()), idler);
}

TEST_F(ModuleTest, ModuleSoundsPlayUnlessLM)
{
    // The fixture has already run Init with /LM, so the changed line takes effect only because the
    // switch is looked up when a module is entered.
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
    // rfind with position 0 can match only at the start of the string, which makes it a "starts
    // with" test.
    for (const std::string& s : gLog)
        EXPECT_EQ(s.rfind("play", 0), std::string::npos) << s;
}

TEST(CoreCalls, ScreenModeAndReplaceString)
{
    char text[256] = "a-b-c";
    // The replacement contains the text searched for. Each inserted piece must be skipped before
    // the search goes on, or the "-" inside it would be replaced again without end.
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
    // Both outputs are preset to -1, so reading 0 shows that they are written even when nothing is
    // hit. The return value is the button's state, not whether something was found.
    EXPECT_FALSE(app.GetMouseHit(0, &kind, &value));
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(value, 0);
    platform::SetKeyDown(platform::kVkLButton, true);
    EXPECT_TRUE(app.GetMouseHit(15, &kind, &value));
    EXPECT_EQ(kind, 0);
    platform::SetKeyDown(platform::kVkLButton, false);
}

TEST_F(ModuleTest, ClickRoutingOrderUpToTheFirstTaker)
{
    Started();
    app.SetDisplayPort(&display);
    gTextClickResult = 4;
    // The two icons come before the module's click entry, which comes before text and the other
    // targets. Animations and statics get a second, tolerant round; the spot does not.
    const std::vector<std::string> order = {"ask exit", "ask print", "click 7,8", "ask text", "ask anim",
                                            "ask static", "ask spot", "ask anim~", "ask static~"};
    struct Case {
        const char* taker;      // what takes the press ("" nothing, "module" the click entry)
        size_t asked;           // how many of the order were asked
        std::vector<std::string> after;  // what follows the last ask
        int16_t result;
    } cases[] = {
        {"", order.size(), {}, 0},
        {"print", 2, {"print pressed", "draw", "print 1", "print released"}, 1},
        {"module", 3, {}, 5},
        {"text", 4, {"text click 3"}, 4},
        {"anim", 5, {}, 9},
        {"static", 6, {}, 9},
        {"spot", 7, {}, 9},
        {"anim~", 8, {}, 9},
        {"static~", 9, {}, 9},
    };
    for (const Case& c : cases) {
        display.takes = c.taker;
        // No target of the stub is called "module", so in that row every ask is turned down and
        // the click entry takes the press through its result 5.
        gClickResult = std::string(c.taker) == "module" ? 5 : 0;
        gLog.clear();
        EXPECT_EQ(app.SafeMouseDownAt(CPoint16(7, 8)), c.result) << c.taker;
        // The expected log is the first part of the order plus what the taker adds: for "text" the
        // first four entries, then "text click 3".
        std::vector<std::string> expected(order.begin(), order.begin() + long(c.asked));
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(gLog, expected) << c.taker;
    }
    // A text object hit whose module has no use for it passes the press on.
    display.takes = "text";
    gTextClickResult = 0;
    gLog.clear();
    EXPECT_EQ(app.SafeMouseDownAt(CPoint16(7, 8)), 0);
    EXPECT_EQ(gLog.back(), "ask static~");
}

TEST_F(ModuleTest, ExitIconGoesBackOrQuitsFromHome)
{
    Started();
    app.SetDisplayPort(&display);
    display.takes = "exit";
    SwitchToModule(3);
    gLog.clear();
    // The first press leaves module 3 for home without quitting. The second one, made at home, has
    // nowhere to go back to and quits.
    app.SafeMouseDownAt(CPoint16(10, 450));
    EXPECT_EQ(app.GetCurrentModule(), 1);
    EXPECT_EQ(gLog[0], "ask exit");
    EXPECT_EQ(gLog[1], "exit pressed");
    EXPECT_EQ(gLog[2], "draw");
    EXPECT_EQ(gLog[3], "exit 3"); // after the press
    EXPECT_EQ(app.quits, 0);
    app.SafeMouseDownAt(CPoint16(10, 450));
    EXPECT_EQ(app.quits, 1);
}

TEST_F(ModuleTest, WhileScanningThePressAndTheFrameSelectAndTheTickSteps)
{
    Started();
    app.SetDisplayPort(&display);
    display.SetScanning(true);
    gLog.clear();
    app.SafeMouseDownAt(CPoint16(7, 8));
    // x = 700 lies beyond the 640 pixel screen, so this press is on the frame around it. It
    // selects just like a press inside, and no target is asked.
    app.SafeMouseDown(CPoint16(700, 8));
    EXPECT_EQ(gLog, (std::vector<std::string>{"select", "select"}));
    clock.Advance(17);
    app.Tick();
    EXPECT_EQ(display.scanTicks, 1);
    EXPECT_EQ(display.updates, 1);
    // The highlighted item stands in for the pointer, the button up.
    platform::SetKeyDown(platform::kVkLButton, true);
    display.found = CCoreDisplayPort::kStatic;
    int32_t kind = 0;
    intptr_t value = 0;
    EXPECT_FALSE(app.GetMouseHit(15, &kind, &value));
    EXPECT_EQ(kind, 2);
    // 233 is 100 * 2 + 33: a static found at the stub's scan point, x 33. The call returns false
    // although the left button is held down.
    EXPECT_EQ(value, 233);
    // Flags ask in the order spot, static, animation, text object.
    display.SetScanning(false);
    display.found = CCoreDisplayPort::kText | CCoreDisplayPort::kAnimation;
    // Both targets are present, but the animation is asked before the text, so kind 4 wins. With
    // flag 8 alone the text is reported.
    EXPECT_TRUE(app.GetMouseHit(8 | 4, &kind, &value));
    EXPECT_EQ(kind, 4);
    EXPECT_TRUE(app.GetMouseHit(8, &kind, &value));
    EXPECT_EQ(kind, 8);
    EXPECT_TRUE(app.GetMouseHit(0, &kind, &value));
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(value, 0);
    platform::SetKeyDown(platform::kVkLButton, false);
    // Engine exit switches scanning off.
    display.SetScanning(true);
    // The fixture's app runs Exit once more from its destructor, so a second call has to be
    // harmless.
    app.Exit();
    EXPECT_FALSE(display.scanning);
}

TEST_F(ModuleTest, ScanningKeysToggleAndDwellLimits)
{
    Started();
    app.SetDisplayPort(&display);
    // Holds Ctrl only for S, sends the key and lets go of all keys again, so one press cannot
    // change the next. Clearing gLastKey first shows whether the module got the key.
    auto press = [](int key, bool shift) {
        platform::SetKeyDown(platform::kVkControl, key == 'S');
        platform::SetKeyDown(platform::kVkShift, shift);
        gLastKey = 0;
        GetCoreApp()->SafeKeyDown(key);
        platform::ReleaseAllKeys();
    };
    // Ctrl+Shift+S toggles and tells the module, when the user's settings
    // allow scanning.
    SUserPrefsRecord record = app.GetUserPrefs().Record();
    record.scanningOn = 1;
    app.GetUserPrefs().CopyFrom(record);
    gLog.clear();
    press('S', true);
    EXPECT_TRUE(display.scanning);
    press('S', true);
    EXPECT_FALSE(display.scanning);
    EXPECT_EQ(gLog, (std::vector<std::string>{"state 1 2", "state 1 3"}));
    EXPECT_EQ(gLastKey, 0);
    // Without Shift or Alt, while suspended, or with the user's scanning
    // setting off it is the module's key.
    press('S', false);
    EXPECT_EQ(gLastKey, 'S');
    app.SetScanningSuspended(true);
    press('S', true);
    EXPECT_EQ(gLastKey, 'S');
    app.SetScanningSuspended(false);
    record.scanningOn = 0;
    app.GetUserPrefs().CopyFrom(record);
    press('S', true);
    EXPECT_EQ(gLastKey, 'S');
    EXPECT_FALSE(display.scanning);

    display.SetScanning(true);
    struct Case {
        int key;
        uint32_t before, after;
    } cases[] = {
        {platform::kVkSubtract, 375, 390}, {platform::kVkSubtract, 390, 390}, {platform::kVkAdd, 45, 30},
        {platform::kVkAdd, 30, 30},        {platform::kVkAdd, 390, 375},
    };
    for (const Case& c : cases) {
        display.dwell = c.before;
        press(c.key, false);
        EXPECT_EQ(display.dwell, c.after) << c.key << " at " << c.before;
        EXPECT_EQ(gLastKey, c.key); // the module sees it too
    }
    // The switch keys select, and reach the module as well.
    for (int key : {int(platform::kVkSpace), int(platform::kVkF1), int(platform::kVkF10), int(platform::kVkF1) + 10}) {
        gLog.clear();
        press(key, false);
        EXPECT_EQ(gLog.size(), key == platform::kVkF1 + 10 ? 0u : 1u) << key;
        EXPECT_EQ(gLastKey, key);
    }
    // Not ready (an item's action runs): the dwell keys change nothing.
    display.ready = false;
    display.dwell = 150;
    press(platform::kVkAdd, false);
    EXPECT_EQ(display.dwell, 150u);
}

TEST_F(ModuleTest, WorkPageEffectsPaletteRequestAndInvalidation)
{
    Started();
    app.SetDisplayPort(&display);
    gLog.clear();
    // Effects 5 and 10 are passed on as they are, while 6, 11 and -3 are shown as effect 0.
    for (int16_t effect : {0, 5, 6, 10, 11, -3})
        ShowWorkPage(effect);
    EXPECT_EQ(gLog, (std::vector<std::string>{"show 0 run", "show 5 run", "show 0 run", "show 10 run", "show 0 run",
                                              "show 0 run"}));
    gLog.clear();
    RequestPaletteChange(3);
    // The requested id is built from the current module: 1 * 1000 + 3.
    EXPECT_EQ(app.GetRequestedPaletteId(), 1003);
    CRect16 r(0, 0, 20, 20);
    InvalRect(&r);
    EXPECT_EQ(gLog, (std::vector<std::string>{"inval 1", "inval 20"}));
}

TEST_F(ModuleTest, InputDuringTheEntrySoundCutsItShortAndTheModuleStarts)
{
    platform::SetCommandLine("");
    Started();
    for (platform::EventKind kind :
         {platform::EventKind::LButtonDown, platform::EventKind::RButtonDown, platform::EventKind::KeyDown}) {
        gLog.clear();
        // Takes out the event the last round left in the queue; otherwise it would cut the next
        // entry sound short at once.
        platform::ClearEvents();
        sound.services = 0;
        sound.inputAfter = 3;
        sound.input = platform::Event();
        sound.input.kind = kind;
        // The entry sound plays on until the press.
        sound.entrySoundPlays = true;
        ReloadModule();
        ASSERT_GE(gLog.size(), 2u);
        EXPECT_EQ(gLog[gLog.size() - 2], "sounds stopped");
        EXPECT_EQ(gLog.back(), "started 1");
        // The input arrives at the third service, so at most two more may pass before the wait
        // gives up.
        EXPECT_LE(sound.services, 5);
        EXPECT_TRUE(platform::HasEventOfKind(kind)); // left for the module
    }
    platform::ClearEvents();
}

TEST_F(ModuleTest, AskedLeaveLetsTheModulesAnimationsEndFirst)
{
    Started();
    app.SetDisplayPort(&display);
    SwitchToModule(3);
    gLog.clear();
    display.updates = 0;
    display.animationsEndAfter = 4;
    gQueryResult = 1;
    gTable3.queryExit = &QueryExit3;
    app.ExitModule(true);
    EXPECT_EQ(gLog, (std::vector<std::string>{"query 3", "exit 3"}));
    // The leave waits for exactly the fourth update, the first at which the stub says its
    // animations have ended.
    EXPECT_EQ(display.updates, 4);
    // Not asked: no query and no wait.
    SwitchToModule(3);
    gLog.clear();
    display.updates = 0;
    app.ExitModule(false);
    EXPECT_EQ(gLog, (std::vector<std::string>{"exit 3"}));
    EXPECT_EQ(display.updates, 0);
}

TEST_F(ModuleTest, AnEntrySoundThatNeverEndsHoldsTheModulesStartOnlyForAWhile)
{
    platform::SetCommandLine("");
    Started();
    sound.entrySoundPlays = true;
    // Without this the stub would end the sound itself after 50 services and the engine's own time
    // limit would not be what ends the wait.
    sound.endless = true;
    const uint64_t start = clock.Milliseconds();
    ReloadModule();
    const uint64_t waited = clock.Milliseconds() - start;
    EXPECT_GE(waited, uint64_t{CCoreApp::kEntrySoundLimit});
    EXPECT_LE(waited, uint64_t{CCoreApp::kEntrySoundLimit} + 100);
    EXPECT_EQ(gLog.back(), "started 1");
}

TEST_F(ModuleTest, AnimationsThatNeverEndHoldTheLeaveOnlyForAWhile)
{
    Started();
    app.SetDisplayPort(&display);
    gQueryResult = 1;
    gTable3.queryExit = &QueryExit3;
    // Far more updates than can happen before the limit, so only time or a pending quit can end
    // the wait.
    display.animationsEndAfter = 1 << 30;
    // The wait ticks the engine (sounds go on) and sleeps between ticks.
    SwitchToModule(3);
    sound.services = 0;
    uint64_t start = clock.Milliseconds();
    app.ExitModule(true);
    const uint64_t waited = clock.Milliseconds() - start;
    EXPECT_GE(waited, uint64_t{CCoreApp::kAnimationEndLimit});
    EXPECT_LE(waited, uint64_t{CCoreApp::kAnimationEndLimit} + 100);
    EXPECT_GE(sound.services, 500);
    EXPECT_LE(sound.services, 700);
    // A close ends it at once.
    SwitchToModule(3);
    platform::SetQuitPending(true);
    start = clock.Milliseconds();
    app.ExitModule(true);
    EXPECT_LT(clock.Milliseconds() - start, 100u);
    EXPECT_EQ(gLog.back(), "exit 3");
}

TEST_F(ModuleTest, ShakeScreenMovesDownUpAndBackWaitingBetween)
{
    Started();
    platform::Window window;
    // A main window has to exist for the sound stub to read an offset from; it samples once per
    // service while ShakeScreen waits.
    window.Create("shake");
    sound.offsets.clear();
    const uint32_t start = TickCount();
    ShakeScreen(2, 5, 3, 2);
    // Each of the two rounds goes down 5, up to -3 and back to 0. With a wait of 2 ticks after
    // each move that makes 2 * 3 * 2 = 12 ticks.
    EXPECT_EQ(sound.offsets, (std::vector<int>{5, -3, 0, 5, -3, 0}));
    EXPECT_GE(TickCount() - start, 12u);
    EXPECT_EQ(window.ViewOffsetY(), 0);
    window.Destroy();
    platform::ClearEvents();
}

TEST_F(ModuleTest, ALeaveAskedByAHandlerThatThenWaitsHappensAfterTheHandler)
{
    // Every kind of call into the module: its exit entry (which frees the
    // module's objects) must not run while the handler is still waiting.
    Started();
    for (std::string who : {"tick", "key", "click", "idle", "started"}) {
        gTable3 = MakeTable3();
        // This entry must be in place before the switch, since it runs during it. The others can
        // be added once module 3 is current. The lambdas capture nothing, as they must convert to
        // plain function pointers.
        if (who == "started")
            gTable3.started = [] { LeaveThenWait("started"); };
        gLog.clear();
        SwitchToModule(3);
        if (who == "tick") {
            gTable3.tick = [] { LeaveThenWait("tick"); };
        } else if (who == "key") {
            gTable3.key = [](int16_t) -> int32_t {
                LeaveThenWait("key");
                return 1;
            };
            app.SafeKeyDown('K');
        } else if (who == "click") {
            gTable3.click = [](CPoint16) -> int16_t {
                LeaveThenWait("click");
                return 1;
            };
            app.SafeMouseDownAt(CPoint16(5, 5));
        } else if (who == "idle") {
            app.GetIdleList()->AddIdler([] { LeaveThenWait("idle"); }, 0);
        }
        // A tick outside every handler serves the request.
        for (int i = 0; i < 3 && app.GetCurrentModule() == 3; ++i) {
            clock.Advance(17);
            app.Tick();
        }
        EXPECT_EQ(app.GetCurrentModule(), 1) << who;
        const auto waited = std::find(gLog.begin(), gLog.end(), who + " waited");
        const auto exited = std::find(gLog.begin(), gLog.end(), "exit 3");
        ASSERT_NE(waited, gLog.end()) << who;
        ASSERT_NE(exited, gLog.end()) << who;
        EXPECT_LT(waited - gLog.begin(), exited - gLog.begin()) << who << ": the module was left while its handler waited";
    }
}

TEST_F(ModuleTest, AModuleEnteredFromATickEntryTicksDuringItsStartedEntrysWait)
{
    Started();
    gTable3.tick = [] { ++gTicks3; };
    gTable3.started = [] {
        Wait(5);
        Log("started 3 waited");
    };
    gTickSwitches = true;
    clock.Advance(17);
    // Tick1 asks for the switch, so module 3 starts within this same call. The mark that keeps a
    // tick entry from being re-entered must be off by then, or module 3 would get no ticks while
    // its started entry waits.
    app.Tick();
    EXPECT_EQ(app.GetCurrentModule(), 3);
    EXPECT_EQ(gLog.back(), "started 3 waited");
    EXPECT_GE(gTicks3, 3);
    EXPECT_FALSE(app.IsModuleTickRunning());
}

TEST_F(ModuleTest, TheModuleTickAndWaitGoOnAcrossTheMillisecondClocksWrap)
{
    Started();
    // Starts 50 ms before a 32-bit millisecond count wraps. Six steps of 17 ms cross it on the
    // third (51 ms), and each step still has to give one tick.
    clock.Set((uint64_t{1} << 32) - 50);
    app.Tick();
    gTicks = 0;
    for (int i = 0; i < 6; ++i) {
        clock.Advance(17);
        app.Tick();
    }
    EXPECT_EQ(gTicks, 6);
    // A wait of 3 ticks across the wrap ends after about 3 ticks.
    clock.Set((uint64_t{2} << 32) - 20);
    sound.services = 0;
    // If the wait failed to end, the 500th service would raise the quit flag, and the check that
    // no quit is pending would fail.
    sound.quitAfter = 500;
    const uint64_t before = clock.Milliseconds();
    Wait(3);
    EXPECT_FALSE(platform::IsQuitPending());
    EXPECT_LE(clock.Milliseconds() - before, 70u);
}

TEST_F(ModuleTest, LeavingModuleZeroClosesItsFile)
{
    // Module 0 is the current one until the home module is entered.
    ASSERT_EQ(app.GetCurrentModule(), 0);
    ASSERT_TRUE(app.GetModuleResMgr(0)->IsOpen());
    app.ExitModule(false);
    EXPECT_FALSE(app.GetModuleResMgr(0)->IsOpen());
}

TEST_F(ModuleTest, ASecondSubModuleIsRefusedAndTheFirstSuspendedModuleComesBack)
{
    Started();
    CIdle* idler = app.GetIdleList()->AddIdler([] {}, 5);
    EnterSubModule(3);
    ASSERT_EQ(InSubModule(), 1);
    gLog.clear();
    EnterSubModule(3);
    // The refused call makes no entry run. The saved context still belongs to module 1; had it
    // been overwritten, leaving would not lead back there.
    EXPECT_TRUE(gLog.empty());
    EXPECT_EQ(app.GetCurrentModule(), 3);
    LeaveSubModule();
    EXPECT_EQ(app.GetCurrentModule(), 1);
    EXPECT_EQ(InSubModule(), 0);
    EXPECT_EQ(app.GetIdleList()->Find(idler->Callback()), idler);
}

TEST_F(ModuleTest, AKeyEventCarriesTheCharacterItTypedToTheModulesKeyHandling)
{
    gTable3 = MakeTable3();
    SwitchToModule(3);
    // Static so that the lambda can write to them without a capture, which a jump table entry
    // cannot have.
    static int32_t typedInside;
    static int32_t keyInside;
    gTable3.key = [](int16_t key) -> int32_t {
        keyInside = key;
        typedInside = TypedCharOfKey(key);
        return 1;
    };
    // The window system typed an e acute for this key (a layout the key map
    // does not know): the module reads that, not the key map's 'e'.
    platform::Event e;
    e.kind = platform::EventKind::KeyDown;
    e.key = 'E';
    e.text = 0xE9;
    // -1 is neither the key nor a character expected here, so the checks below cannot pass unless
    // the key entry really ran.
    typedInside = keyInside = -1;
    EXPECT_EQ(app.SafeKeyDown(e), 1);
    EXPECT_EQ(keyInside, 'E');
    EXPECT_EQ(typedInside, 0xE9);
    // Outside the key's handling the message is gone: the key map answers.
    EXPECT_EQ(TypedCharOfKey('E'), 'e');
    // A key that typed nothing falls back on the key map, as injected keys do.
    e.text = 0;
    app.SafeKeyDown(e);
    EXPECT_EQ(typedInside, 'e');
}
