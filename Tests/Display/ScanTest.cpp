// SPDX-License-Identifier: GPL-3.0-or-later
// Single-switch scanning on a running engine (stepped clock): the dwell
// from the preferences and the first item's longer wait, placeholders and
// unavailable items skipped, the end-of-cycle callback, the continue
// option, suspend and resume, the pointer hidden once, the engine's keys,
// the highlight in the composition, and items that go with their targets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/ResFileFormat.h"
#include "Engine/Display/AnimCalls.h"
#include "Engine/Display/CAnimList.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/CScanList.h"
#include "Engine/Display/CText.h"
#include "Engine/Display/ScanCalls.h"
#include "Engine/Display/SpotCalls.h"
#include "Engine/Display/SpriteFormat.h"
#include "Engine/Display/TextCalls.h"
#include "Platform/Clock.h"
#include "Platform/CommandLine.h"
#include "Platform/Cursor.h"
#include "Platform/EventLoop.h"
#include "Platform/KeyboardState.h"
#include "Platform/VirtualKeys.h"
#include "SpriteFixture.h"
#include "Support/PlainApp.h"
#include "Support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using displaytest::Pixels;

// Callbacks append one line each here, and tests compare the whole vector, so both the order of
// calls and the absence of extra ones are checked.
std::vector<std::string> gLog;

void OnScanPoint(int32_t code) { gLog.push_back("point " + std::to_string(code)); }
int16_t OnAnimClick(CCorAnim*, int16_t local)
{
    gLog.push_back("anim " + std::to_string(local));
    return 1;
}
void OnState(int32_t code) { gLog.push_back("state " + std::to_string(code)); }
void OnEnd() { gLog.push_back("end"); }
void OnSpot(int16_t local) { gLog.push_back("spot " + std::to_string(local)); }

ModuleJumpTable MakeTable()
{
    ModuleJumpTable t;
    t.scanPoint = OnScanPoint;
    t.animClick = OnAnimClick;
    t.state = OnState;
    t.print = [] { gLog.push_back("print"); };
    return t;
}
ModuleJumpTable gTable = MakeTable();

// The plain test engine on this file's module table.
class ScanApp : public coretest::PlainApp {
public:
    // Module 1 alone has a table; in module 2 the engine gets null, so nothing reaches gLog
    // through the table there.
    ModuleJumpTable* ApplicationJumpTable(unsigned module) override { return module == 1 ? &gTable : nullptr; }
};

// Local number of the animation. Its sprite is stored under 1000 + 10 = 1010, while NewAnim and
// the click callback both use the plain 10.
constexpr int16_t kA = 10;
constexpr uint8_t kHighlightIndex = 30;

class Scanning : public ::testing::Test {
protected:
    // Global platform state is reset first because it outlives a single test. The resource files
    // must exist and the display port must be set before Init; SafePaint then brings the engine to
    // the running state the tests need.
    void SetUp() override
    {
        gLog.clear();
        platform::ClearEvents();
        platform::ReleaseAllKeys();
        platform::SetQuitPending(false);
        platform::SetCommandLine("/LM");
        platform::ResetCursors();
        const fs::path local = tree / "local";
        fs::create_directories(local);
        // The shared highlight: sprite 1, 4 x 4 of one colour number.
        resfile::CResFileWriter shared;
        shared.Add(restag::kSPR, 1, spriteres::EncodeSprite(4, 4, Pixels(4, 4, [](int, int) { return kHighlightIndex; }), true));
        Write(local, 0, shared);
        resfile::CResFileWriter w;
        w.Add(restag::kSPR, 1000 + kA, spriteres::EncodeSprite(20, 20, Pixels(20, 20, [](int, int) { return 100; }), true));
        Write(local, 1, w);
        // Module 2 needs no resources of its own, but the module switch test goes there.
        Write(local, 2, resfile::CResFileWriter{});
        app.SetLocalResourceFolder(local.string() + "/");
        app.SetDisplayPort(&display);
        app.Init();
        ASSERT_TRUE(app.IsInitComplete());
        app.SafePaint();
        ASSERT_TRUE(app.IsRunning());
        // Drops whatever the start itself logged, so a test sees its own calls only.
        gLog.clear();
    }
    // Runs even when an assertion in SetUp failed, and puts back the global state for the next
    // test.
    void TearDown() override
    {
        app.Exit();
        platform::SetQuitPending(false);
        platform::SetCommandLine("");
        platform::ClearEvents();
        platform::ResetCursors();
    }
    static void Write(const fs::path& folder, int module, const resfile::CResFileWriter& writer)
    {
        const std::vector<uint8_t> bytes = writer.Build();
        // The bytes travel as a string built from iterators, so zero bytes inside the resource
        // file do not cut it short.
        testsupport::WriteText(folder / ("Zaravi" + std::to_string(module) + ".res"),
                               std::string(bytes.begin(), bytes.end()));
    }
    CScanList& List() { return *display.GetScanList(); }
    // Preferences with scanning on at `rate`.
    void Prefs(int16_t rate, int32_t continueOption)
    {
        SUserPrefsRecord r = app.GetUserPrefs().Record();
        r.scanningOn = 1;
        r.scanRate = rate;
        r.scanContinue = continueOption;
        app.GetUserPrefs().CopyFrom(r);
    }
    // The clock forward by ms, one engine tick per millisecond step.
    void Run(uint32_t ms)
    {
        for (uint32_t i = 0; i < ms; ++i) {
            clock.Advance(1);
            app.Tick();
        }
    }
    // An index of -1 asks for a new item, while an existing index replaces that item. The result
    // is the item's index, or -1 when the list is full.
    int16_t Point(int x, int y) { return AddScanPointItem(-1, static_cast<int16_t>(x), static_cast<int16_t>(y), 0, 1); }
    // Reads the composed page in screen coordinates, so module positions need the module origin
    // added, and a change shows only after UpdateDirty.
    uint8_t Work(int x, int y) { return display.GetWorkPage().GetPixelXY(x, y); }

    testsupport::ScopedUserFolders folders;
    testsupport::TempFolder tree;
    // Members are destroyed in reverse order: the app goes first, then the display it draws on,
    // and the clock outlives both them and the scope that installs it.
    platform::SteppedClock clock{100000};
    platform::ScopedClock scoped{clock};
    CDisplayEngine display;
    ScanApp app;
};

TEST_F(Scanning, TheDwellComesFromThePreferencesAndTheFirstItemWaitsLongerWhenItIsShort)
{
    // The dwell is 150 ms times the rate, and rate 0 gives 500. A short dwell adds 3000 ms to the
    // first item's wait: rate 4 gives 600 and 3600, while rate 14 gives 2100 for both.
    const struct {
        int16_t rate;
        uint32_t dwell;
        uint32_t firstWait;
    } cases[] = {{0, 500, 3500}, {1, 150, 3150}, {4, 600, 3600}, {14, 2100, 2100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        ClearScanItems();
        Prefs(c.rate, 1);
        const int16_t first = Point(10, 10);
        const int16_t second = Point(50, 10);
        List().Configure(app.GetUserPrefs());
        ASSERT_TRUE(List().IsActive());
        EXPECT_EQ(GetScanRate(), static_cast<int32_t>(c.dwell));
        EXPECT_EQ(GetCurrentScanItem(), first);
        Run(c.firstWait);
        EXPECT_EQ(GetCurrentScanItem(), first);
        // An item keeps the highlight for its full wait and loses it one millisecond later: at
        // rate 1 the first item still has it after 3150 ms and the second takes it at 3151.
        Run(1);
        EXPECT_EQ(GetCurrentScanItem(), second);
        // Later items stay the dwell alone.
        Run(c.dwell);
        EXPECT_EQ(GetCurrentScanItem(), second);
        Run(1);
        EXPECT_EQ(GetCurrentScanItem(), first);
        // Scanning stops here so that the next case begins a fresh cycle, with the longer first
        // wait, when Configure starts it.
        List().SetActive(false);
    }
}

TEST_F(Scanning, PlaceholdersAndUnavailableItemsAreSkippedAndTheEndCallbackRunsAtEachWrap)
{
    Prefs(1, 1);
    const int16_t a = Point(10, 10);
    const int16_t disabled = Point(20, 10);
    SetScanItemEnabled(disabled, 0);
    AddScanIconItems(); // the middle and print icons are hidden
    const int16_t placeholder = AddScanPlaceholder();
    const int16_t b = Point(30, 10);
    ASSERT_GE(placeholder, 0);
    SetScanEndCallback(&OnEnd);
    List().Configure(app.GetUserPrefs());
    std::vector<int> seen{GetCurrentScanItem()};
    // 3151 ms is the first item's wait of 3000 + 150 plus the one that moves on; the later steps
    // of 151 do the same for a plain dwell.
    Run(3151);
    for (int i = 0; i < 4; ++i) {
        seen.push_back(GetCurrentScanItem());
        Run(151);
    }
    // The exit icon item shows in this module; the placeholder sits right
    // after it and is never highlighted. After the wrap the first item
    // waits its longer time again.
    const int exitItem = display.GetIconScanItem(0);
    // The second a in a row is the longer wait at work: 151 ms after the wrap the first item still
    // holds the highlight. The run ends long before another wrap, hence a single "end".
    EXPECT_EQ(seen, (std::vector<int>{a, exitItem, b, a, a}));
    EXPECT_EQ(gLog, std::vector<std::string>{"end"});
    (void)placeholder;
}

TEST_F(Scanning, WithNoAvailableItemNothingIsHighlightedAndTheCallbackNeverRuns)
{
    Prefs(1, 1);
    SetScanItemEnabled(Point(10, 10), 0);
    SetScanEndCallback(&OnEnd);
    List().Configure(app.GetUserPrefs());
    // Far longer than a first wait of 3150 ms, so a wrap over an empty choice would have shown in
    // the log.
    Run(10000);
    EXPECT_EQ(GetCurrentScanItem(), -1);
    EXPECT_TRUE(gLog.empty());
}

TEST_F(Scanning, WithoutContinueASelectionLeavesNothingAndTheNextPressHighlightsTheFirstItem)
{
    Prefs(1, 0);
    const int16_t a = Point(10, 10);
    Point(40, 40);
    List().Configure(app.GetUserPrefs());
    app.SafeKeyDown(platform::kVkSpace, {});
    EXPECT_EQ(gLog, std::vector<std::string>{"point 3"});
    EXPECT_EQ(GetCurrentScanItem(), -1);
    // Time alone does not bring the highlight back, however many dwells pass.
    Run(10000);
    EXPECT_EQ(GetCurrentScanItem(), -1);
    // F5 acts as the switch too. With nothing highlighted the press only restores the first item,
    // so the log still holds the one earlier selection.
    app.SafeKeyDown(platform::kVkF1 + 4, {});
    EXPECT_EQ(GetCurrentScanItem(), a);
    EXPECT_EQ(gLog.size(), 1u);
    app.SafeKeyDown(platform::kVkF10, {});
    EXPECT_EQ(gLog.back(), "point 3");
}

TEST_F(Scanning, ASelectionIsAPressAtTheItemsPoint)
{
    Prefs(1, 1);
    CCorAnim* anim = NewAnim(100, 100, kA);
    ASSERT_NE(anim, nullptr);
    AddScanAnimItem(-1, anim, 3, 4, 0, 1);
    List().Configure(app.GetUserPrefs());
    // The press lands away from the picture on purpose: while scanning, a mouse press anywhere is
    // the switch, and the click is delivered at the highlighted item's point instead.
    app.SafeMouseDownAt(CPoint16(5, 5));
    int16_t x = 0, y = 0;
    app.GetLastClick(&x, &y);
    // The middle of the 20 x 20 picture plus the offset.
    EXPECT_EQ(x, 100 + app.GetModuleOriginX() + 10 + 3);
    EXPECT_EQ(y, 100 + app.GetModuleOriginY() + 10 + 4);
    EXPECT_EQ(gLog, std::vector<std::string>{"anim " + std::to_string(kA)});
}

TEST_F(Scanning, ThePointerIsHiddenOnceAndShownAgainWhenScanningStops)
{
    const int before = platform::CursorShowCount();
    List().SetActive(true);
    List().SetActive(true);
    // The show count is a running balance, so a second decrement would leave the pointer hidden
    // after the single stop below. Comparing with the earlier value avoids relying on a fixed
    // start.
    EXPECT_EQ(platform::CursorShowCount(), before - 1);
    List().SetActive(false);
    EXPECT_EQ(platform::CursorShowCount(), before);
}

// Suspensions do not nest: one resume undoes two suspends. The module hears state 3 on the suspend
// and state 2 on the resume, and nothing for the repeated calls.
TEST_F(Scanning, SuspendAndResumeAreASingleMarkAndTellTheModule)
{
    Prefs(1, 1);
    List().Configure(app.GetUserPrefs());
    SuspendScanning();
    SuspendScanning(); // only a warning
    EXPECT_FALSE(IsScanning());
    ResumeScanning();
    EXPECT_TRUE(IsScanning());
    ResumeScanning(); // only a warning
    EXPECT_TRUE(IsScanning());
    EXPECT_EQ(gLog, (std::vector<std::string>{"state 3", "state 2"}));
}

TEST_F(Scanning, ABlockStopsScanningAndItsEndStartsItAgainOnlyWhenItRan)
{
    Prefs(1, 1);
    List().Configure(app.GetUserPrefs());
    SetScanning(0);
    EXPECT_FALSE(IsScanning());
    // Were this suspend accepted, lifting the block would not be enough to have scanning run
    // again.
    SuspendScanning(); // blocked: refused
    SetScanning(1);
    EXPECT_TRUE(IsScanning());
    // With scanning already off, a block and its end change nothing and tell the module nothing,
    // so the log keeps just the first pair of states.
    List().SetActive(false);
    SetScanning(0);
    SetScanning(1);
    EXPECT_FALSE(IsScanning());
    EXPECT_EQ(gLog, (std::vector<std::string>{"state 3", "state 2"}));
}

TEST_F(Scanning, TheEngineKeysToggleScanningAndKeepTheDwellWithinItsLimits)
{
    Prefs(1, 1);
    List().Configure(app.GetUserPrefs());
    ASSERT_EQ(GetScanRate(), 150);
    // Forty presses are more than enough to reach the limit, so the test depends on the bounds of
    // 390 and 30 ms and not on the step. Subtract lengthens the dwell and Add shortens it.
    for (int i = 0; i < 40; ++i)
        app.SafeKeyDown(platform::kVkSubtract, {});
    EXPECT_EQ(GetScanRate(), 390);
    for (int i = 0; i < 40; ++i)
        app.SafeKeyDown(platform::kVkAdd, {});
    EXPECT_EQ(GetScanRate(), 30);
    const platform::KeyModifiers ctrlAlt{true, true, false};
    app.SafeKeyDown('S', ctrlAlt);
    EXPECT_FALSE(IsScanning());
    app.SafeKeyDown('S', ctrlAlt);
    EXPECT_TRUE(IsScanning());
    EXPECT_EQ(gLog, (std::vector<std::string>{"state 3", "state 2"}));
}

TEST_F(Scanning, TheHighlightIsDrawnLastAtTheItemsPointThroughItsColourMap)
{
    Prefs(1, 1);
    Point(200, 150);
    List().Configure(app.GetUserPrefs());
    display.UpdateDirty();
    const int x = 200 + app.GetModuleOriginX(), y = 150 + app.GetModuleOriginY();
    // The 4 x 4 sprite starts at the item's point, so it covers x to x + 3, and x + 4 is already
    // outside.
    EXPECT_EQ(Work(x, y), kHighlightIndex);
    EXPECT_EQ(Work(x + 3, y + 3), kHighlightIndex);
    EXPECT_NE(Work(x + 4, y + 4), kHighlightIndex);
    // 30 is 10 + 20: the pair (20, 25) maps it to 35; a pair past the
    // palette is skipped.
    const uint8_t table[] = {2, 0, 20, 25, 250, 1};
    SetScanHighlightColors(table);
    display.UpdateDirty();
    EXPECT_EQ(Work(x, y), 35);
    // Null removes the map, and the highlight returns to its own colour 30.
    SetScanHighlightColors(nullptr);
    display.UpdateDirty();
    EXPECT_EQ(Work(x, y), kHighlightIndex);
    List().SetActive(false);
    display.UpdateDirty();
    EXPECT_NE(Work(x, y), kHighlightIndex);
}

TEST_F(Scanning, ItemsGoWithTheirAnimationsAndTexts)
{
    Prefs(1, 1);
    CCorAnim* anim = NewAnim(100, 100, kA);
    CText* text = NewText("one two", CRect16(10, 10, 200, 60), 0);
    ASSERT_NE(anim, nullptr);
    ASSERT_NE(text, nullptr);
    const int16_t animItem = AddScanAnimItem(-1, anim, 0, 0, 0, 1);
    const int16_t textItem = AddScanTextItem(-1, text, 0, 0, 0, 1);
    const int16_t point = Point(5, 5);
    List().Configure(app.GetUserPrefs());
    EXPECT_EQ(GetCurrentScanItem(), animItem);
    // No tick runs after the deletions, so the highlight has to leave the vanished items at once
    // and move to the point, the only one left.
    DeleteAnim(anim);
    DeleteText(text);
    EXPECT_FALSE(List().IsUsed(animItem));
    EXPECT_FALSE(List().IsUsed(textItem));
    EXPECT_EQ(GetCurrentScanItem(), point);
}

TEST_F(Scanning, AFullListRefusesAndAReplacedItemTakesThePlace)
{
    std::vector<int16_t> added;
    for (int i = 0; i < CScanList::kSlots; ++i)
        added.push_back(Point(i, 0));
    // A placeholder takes up a slot like a real item, so both kinds are refused. Replacing needs
    // no free slot and still works on a full list.
    EXPECT_EQ(Point(0, 0), -1);
    EXPECT_EQ(AddScanPlaceholder(), -1);
    EXPECT_EQ(AddScanPointItem(added[5], 7, 7, 0, 1), added[5]);
    SPoint p{};
    List().SetActive(true);
    ClearScanItems();
    // Scanning may be active over an empty list; there is then no point to report.
    EXPECT_FALSE(List().GetCurrentPoint(&p));
    EXPECT_EQ(List().First(), -1);
    List().SetActive(false);
}

TEST_F(Scanning, ASpotItemRunsTheSpotsActionAndIsSkippedOnceTheSpotIsGone)
{
    Prefs(1, 1);
    const CRect16 rect(20, 20, 60, 40);
    NewSpot(7, &rect);
    SetClickAction(7, &OnSpot);
    const int16_t spotItem = AddScanSpotItem(-1, 7, 0, 0, 0, 1);
    const int16_t point = Point(5, 5);
    List().Configure(app.GetUserPrefs());
    ASSERT_EQ(GetCurrentScanItem(), spotItem);
    CPoint16 at(0, 0);
    ASSERT_TRUE(display.GetScanPoint(&at));
    // The middle of the rectangle: (20 + 60) / 2 = 40 across and (20 + 40) / 2 = 30 down.
    EXPECT_EQ(at.x, 40 + app.GetModuleOriginX());
    EXPECT_EQ(at.y, 30 + app.GetModuleOriginY());
    app.SafeKeyDown(platform::kVkSpace, {});
    EXPECT_EQ(gLog, std::vector<std::string>{"spot 7"});
    DeleteSpot(7);
    // Restart chooses the first available item again; the spot's item was added first but is
    // passed over.
    List().Restart();
    EXPECT_EQ(GetCurrentScanItem(), point);
}

TEST_F(Scanning, AModuleSwitchOfASelectedSpotRunsAfterTheSelection)
{
    Prefs(1, 1);
    const CRect16 rect(20, 20, 60, 40);
    NewSpot(7, &rect);
    SetSpotJump(7, 2);
    AddScanSpotItem(-1, 7, 0, 0, 0, 1);
    Point(5, 5);
    List().Configure(app.GetUserPrefs());
    // The switch has finished by the time the key call returns, so the new module can be checked
    // without a tick.
    app.SafeKeyDown(platform::kVkSpace, {});
    EXPECT_EQ(app.GetCurrentModule(), 2);
    // Leaving module 1 took its items; module 2 scans on from the top.
    EXPECT_EQ(List().First(), -1);
    EXPECT_TRUE(IsScanning());
}

TEST_F(Scanning, SelectingThePrintIconItemPrintsAsAPressOnTheIconWould)
{
    Prefs(1, 1);
    SetPrintIconVisible(1);
    const int16_t print = AddScanIconItems();
    List().Configure(app.GetUserPrefs());
    // Advance moves the highlight without the clock. The second condition ends the loop if nothing
    // is highlighted, as the current item is then -1.
    while (GetCurrentScanItem() != print && GetCurrentScanItem() >= 0)
        List().Advance();
    ASSERT_EQ(GetCurrentScanItem(), print);
    app.SafeKeyDown(platform::kVkSpace, {});
    EXPECT_EQ(gLog, std::vector<std::string>{"print"});
}

} // namespace
