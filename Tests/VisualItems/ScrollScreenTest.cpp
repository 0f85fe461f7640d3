// SPDX-License-Identifier: GPL-3.0-or-later
// Scrolling screens on a running engine: a drawer sliding in and out with
// its tab, frame by frame on the composed work page; the steps of a slide
// (remainder, a click that ends it, one step, a step of 0), the hooks, the
// slide sound, hiding, snapshots and where commands go.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Display/BitmapRoutines.h"
#include "Engine/Display/MouseCalls.h"
#include "Engine/Display/SpriteCalls.h"
#include "Engine/Media/SoundInterface.h"
#include "ScreenFixture.h"
#include "Visual/EFilmStripButton.h"
#include "Visual/EStaticImage.h"
#include "Visual/ScrollScreen.h"

namespace {

using screentest::Script;

// The drawer: 300 x 100 of index 60, its rightmost column 61, with one
// transparent pixel at (5, 5). The tab: 20 x 40 cells, three rows (up,
// down, disabled) of 70, 71, 72; the second tab picture 80, 81, 82.
constexpr int16_t kDrawer = 20, kTab = 21, kTab2 = 22, kSlideSound = 30;
constexpr uint8_t kDrawerInk = 60, kDrawerEdge = 61, kTabUp = 70, kTab2Up = 80;
constexpr int16_t kDrawerLayer = 100;
const CPoint16 kOrigin(0, 100);

struct Recorder : EDirector {
    Recorder() : EDirector(nullptr) {}
    void Command(int16_t code, intptr_t) override { commands.push_back(code); }
    std::vector<int16_t> commands;
};

class Drawer : public ScrollScreen {
public:
    Drawer(EDirector* owner, int16_t open, int16_t step, int16_t snapshot = 0, bool withTab = true)
        : ScrollScreen(owner, kAnchorLeft, open, kOrigin, kDrawerLayer, kDrawer, step, 2, kSlideSound, snapshot)
    {
        if (withTab) {
            auto* tab = new EFilmStripToggleUpDownButton(this, CPoint16(0, 0), kTab, 20, 40, 0, kDrawerLayer, 0, -1,
                                                         kTab2);
            tab->SetCommand(1, kCmdTabToggle);
            SetTab(tab);
        }
    }
    void BeforeSlide() override { log.push_back("before"); }
    void AfterSlide() override { log.push_back("after"); }
    void OnSlideStep(CPoint16 d) override { steps.push_back(d.x != 0 ? d.x : d.y); }
    void RefreshScreen() override { log.push_back("refresh screen"); }
    void Refresh() override { log.push_back("refresh director"); }
    std::vector<std::string> log;
    std::vector<int16_t> steps;
};

class Screens : public screentest::ScreenFixture {
protected:
    void SetUp() override
    {
        AddPicture(kDrawer, 300, 100, screentest::Pixels(300, 100, [](int x, int y) -> uint8_t {
                       return x == 5 && y == 5 ? 0 : x == 299 ? kDrawerEdge : kDrawerInk;
                   }));
        AddPicture(kTab, 20, 120, screentest::Pixels(20, 120, [](int, int y) { return uint8_t(kTabUp + y / 40); }));
        AddPicture(kTab2, 20, 120, screentest::Pixels(20, 120, [](int, int y) { return uint8_t(kTab2Up + y / 40); }));
        writer.Add(restag::kSND, 1000 + kSlideSound, std::vector<uint8_t>(22050, 0x90));
        Start();
    }
    // Every tick from now: how far the drawer reaches into row 150 of the
    // screen (the column after its last pixel) and what is just right of it.
    void Film()
    {
        Script().onTick = [this] {
            int reach = 0;
            while (reach < 640 && (Work(reach, 150) == kDrawerInk || Work(reach, 150) == kDrawerEdge))
                ++reach;
            frames.push_back(reach);
            beside.push_back(Work(reach, 150));
            sounding.push_back(IsSoundPlaying(0) != 0);
        };
    }
    // The distinct reaches, in order.
    std::vector<int> Reaches() const
    {
        std::vector<int> r;
        for (int f : frames)
            if (r.empty() || r.back() != f)
                r.push_back(f);
        return r;
    }
    std::vector<int> frames;
    std::vector<uint8_t> beside;
    std::vector<bool> sounding;
};

TEST_F(Screens, ADrawerSlidesInAndOutWithItsTabFrameByFrame)
{
    Recorder lab;
    Drawer drawer(&lab, 0, 60);
    // Closed: all of it left of the screen, the tab at its right edge,
    // halfway down.
    EXPECT_EQ(drawer.GetBackgroundLocation(), CPoint16(-300, 100));
    EXPECT_EQ(drawer.GetTab()->GetLocation(), CPoint16(0, 130));
    EXPECT_EQ(drawer.GetBackgroundRect(), CRect16(0, 100, 300, 200));
    Ticks(1);
    EXPECT_EQ(Work(0, 150), kTabUp);
    EXPECT_EQ(Work(0, 110), 0); // nothing of the drawer shows

    // The tab is clicked: the drawer comes in 60 pixels a step, the tab
    // riding on its edge, with the slide sound.
    Film();
    PressAt(5, 140, {{5, 140, false}});
    EFilmStripToggleUpDownButton* tab = drawer.GetTab();
    tab->Click(CPoint16(5, 140), 0);
    EXPECT_TRUE(drawer.IsOpen());
    EXPECT_EQ(Reaches(), (std::vector<int>{0, 60, 120, 180, 240, 300}));
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i] > 0 && frames[i] < 300) {
            EXPECT_TRUE(beside[i] == kTabUp || beside[i] == 71) << i << ": " << int(beside[i]);
        }
    }
    EXPECT_NE(std::find(sounding.begin(), sounding.end(), true), sounding.end());
    EXPECT_EQ(drawer.log, (std::vector<std::string>{"before", "after"}));
    EXPECT_EQ(drawer.steps, (std::vector<int16_t>{60, 60, 60, 60, 60}));
    // Open: the tab shows its other picture, up again.
    EXPECT_EQ(tab->GetResourceId(), kTab2);
    EXPECT_FALSE(tab->IsDown());
    EXPECT_EQ(drawer.GetBackgroundLocation(), CPoint16(0, 100));
    EXPECT_EQ(tab->GetLocation(), CPoint16(300, 130));
    Ticks(1);
    EXPECT_EQ(Work(299, 150), kDrawerEdge);
    EXPECT_EQ(Work(300, 150), kTab2Up);
    EXPECT_TRUE(lab.commands.empty()); // the tab's command stayed with the drawer

    // And out again.
    frames.clear();
    PressAt(305, 140, {{305, 140, false}});
    tab->Click(CPoint16(305, 140), 0);
    EXPECT_FALSE(drawer.IsOpen());
    EXPECT_EQ(Reaches(), (std::vector<int>{300, 240, 180, 120, 60, 0}));
    EXPECT_EQ(tab->GetResourceId(), kTab);
    EXPECT_EQ(drawer.GetBackgroundLocation(), CPoint16(-300, 100));
    EXPECT_EQ(IsSoundPlaying(0), 0);
}

TEST_F(Screens, ASlideMovesWholeStepsThenTheRemainder)
{
    Drawer drawer(nullptr, 0, 40);
    drawer.Open(ScrollScreen::kDefaultStep, ScrollScreen::kDefaultStep);
    EXPECT_EQ(drawer.steps, (std::vector<int16_t>{40, 40, 40, 40, 40, 40, 40, 20}));
    EXPECT_EQ(drawer.GetBackgroundLocation(), CPoint16(0, 100));
    // Open again: nothing at all.
    drawer.Open(ScrollScreen::kDefaultStep, ScrollScreen::kDefaultStep);
    EXPECT_EQ(drawer.log, (std::vector<std::string>{"before", "after"}));
    drawer.steps.clear();
    drawer.Close(ScrollScreen::kWholeDistance, ScrollScreen::kDefaultStep);
    EXPECT_EQ(drawer.steps, (std::vector<int16_t>{-300}));
    drawer.Close(ScrollScreen::kDefaultStep, ScrollScreen::kDefaultStep);
    EXPECT_EQ(drawer.log, (std::vector<std::string>{"before", "after", "before", "after"}));
}

TEST_F(Screens, OneStepOrAStepOfNothingGoesTheWholeWayAtOnceWithoutSound)
{
    for (int16_t step : {int16_t(ScrollScreen::kWholeDistance), int16_t(0), int16_t(-7)}) {
        Drawer drawer(nullptr, 0, step, 0, false);
        Film();
        drawer.Open(ScrollScreen::kDefaultStep, ScrollScreen::kDefaultStep);
        EXPECT_EQ(drawer.steps, (std::vector<int16_t>{300})) << step;
        EXPECT_TRUE(drawer.IsOpen()) << step;
        EXPECT_EQ(std::find(sounding.begin(), sounding.end(), true), sounding.end()) << step;
        sounding.clear();
    }
    EXPECT_EQ(ScrollScreen::PlanSlide(300, 0).count, 1);
    EXPECT_EQ(ScrollScreen::PlanSlide(0, 0).count, 0);
    EXPECT_EQ(ScrollScreen::PlanSlide(-20, 40).count, 0);
    EXPECT_EQ(ScrollScreen::PlanSlide(30, 40).remainder, 30);
}

TEST_F(Screens, AClickDuringASlideFinishesItAtOnce)
{
    Drawer drawer(nullptr, 0, 20);
    Script().onTick = [] {
        if (Script().ticks == 5) {
            platform::Event e;
            e.kind = platform::EventKind::LButtonDown;
            platform::PostEvent(e);
        }
    };
    drawer.Open(ScrollScreen::kDefaultStep, ScrollScreen::kDefaultStep);
    ASSERT_GE(drawer.steps.size(), 2u);
    EXPECT_LT(drawer.steps.size(), 15u);
    int moved = 0;
    for (size_t i = 0; i + 1 < drawer.steps.size(); ++i) {
        EXPECT_EQ(drawer.steps[i], 20);
        moved += drawer.steps[i];
    }
    EXPECT_EQ(drawer.steps.back(), 300 - moved); // the rest in one step
    EXPECT_EQ(drawer.GetBackgroundLocation(), CPoint16(0, 100));
    EXPECT_FALSE(IsClickPending(0)); // the click was taken
}

// The slide's ticks may delete the screen (with its tab): the slide, the
// open or close, the tab's command and the tab's click then end without
// touching it.
TEST_F(Screens, ATickThatDeletesTheScreenDuringASlideEndsEverythingOnIt)
{
    for (bool byTab : {false, true}) {
        SCOPED_TRACE(byTab);
        auto drawer = std::make_unique<Drawer>(nullptr, 0, 20);
        const int start = Script().ticks;
        Script().onTick = [&] {
            if (Script().ticks - start == 3)
                drawer.reset();
        };
        if (byTab) {
            PressAt(5, 140, {{5, 140, false}});
            EXPECT_EQ(drawer->GetTab()->Click(CPoint16(5, 140), 0), 1);
        } else {
            drawer->Open(ScrollScreen::kDefaultStep, ScrollScreen::kDefaultStep);
        }
        EXPECT_EQ(drawer, nullptr);
        EXPECT_LT(Script().ticks - start, 8) << "the slide ended with its screen";
        Script().onTick = nullptr;
        Script().steps.clear();
        platform::SetKeyDown(platform::kVkLButton, false);
    }
}

TEST_F(Screens, AHiddenScreenStaysHiddenWhenOpenedUntilItIsShownAgain)
{
    Drawer drawer(nullptr, 0, 60);
    drawer.EndLiveBackground();
    EXPECT_FALSE(drawer.IsShown());
    EXPECT_FALSE(drawer.GetTab()->IsVisible());
    Film();
    drawer.Open(ScrollScreen::kDefaultStep, ScrollScreen::kDefaultStep);
    EXPECT_TRUE(drawer.IsOpen());
    EXPECT_FALSE(drawer.GetBackground()->IsVisible());
    EXPECT_EQ(std::find(sounding.begin(), sounding.end(), true), sounding.end()); // hidden: no sound
    Ticks(1);
    EXPECT_EQ(Work(100, 150), 0);
    drawer.BeginLiveBackground();
    EXPECT_TRUE(drawer.GetBackground()->IsVisible());
    EXPECT_TRUE(drawer.GetTab()->IsVisible());
    Ticks(1);
    EXPECT_EQ(Work(100, 150), kDrawerInk);
}

TEST_F(Screens, AnOpenStillScreenStandsAsASnapshot)
{
    Drawer drawer(nullptr, 0, 100, 1);
    EXPECT_FALSE(drawer.HasSnapshot()); // closed: a sprite
    EXPECT_TRUE(drawer.GetBackground()->IsVisible());
    drawer.Open(ScrollScreen::kDefaultStep, ScrollScreen::kDefaultStep);
    ASSERT_TRUE(drawer.HasSnapshot());
    EXPECT_TRUE(drawer.GetSnapshot()->IsPlaced());
    EXPECT_EQ(CountStatics(), 1);
    EXPECT_FALSE(drawer.GetBackground()->IsVisible());
    Ticks(1);
    EXPECT_EQ(Work(100, 150), kDrawerInk); // drawn by the static
    // Anywhere inside hits, even the transparent pixel, though the sprite
    // shows nothing.
    EXPECT_EQ(drawer.GetBackground()->IsClickableAt(CPoint16(5, 105), 0), 1);
    EXPECT_EQ(drawer.GetBackground()->IsClickableAt(CPoint16(300, 105), 0), 0);
    EXPECT_EQ(FindItemAt(CPoint16(150, 150)), drawer.GetBackground());
    drawer.Close(ScrollScreen::kDefaultStep, ScrollScreen::kDefaultStep);
    EXPECT_FALSE(drawer.HasSnapshot());
    EXPECT_EQ(CountStatics(), 0);
    EXPECT_TRUE(drawer.GetBackground()->IsVisible());
    Ticks(1);
    EXPECT_EQ(Work(100, 150), 0);

    // A new picture while the snapshot shows the old one: the snapshot is
    // made anew from it.
    drawer.Open(ScrollScreen::kWholeDistance, 0);
    ASSERT_TRUE(drawer.HasSnapshot());
    const int16_t rendered = NewBitmap(300, 100, 1);
    FillBitmap(rendered, kTabUp, 0);
    drawer.SetBackground(rendered);
    EXPECT_EQ(drawer.GetBackgroundResource(), rendered);
    ASSERT_TRUE(drawer.HasSnapshot());
    EXPECT_EQ(CountStatics(), 1);
    Ticks(1);
    EXPECT_EQ(Work(100, 150), kTabUp);
    drawer.Close(ScrollScreen::kWholeDistance, 0);
    EXPECT_EQ(CountStatics(), 0);

    // Open but wholly off the screen: no snapshot to stand for it, the
    // sprite stays.
    ScrollScreen away(nullptr, ScrollScreen::kAnchorLeft, 1, CPoint16(-400, 100), kDrawerLayer, kDrawer, 40, 2, -1, 1);
    EXPECT_FALSE(away.HasSnapshot());
    EXPECT_TRUE(away.GetBackground()->IsVisible());
    EXPECT_EQ(CountStatics(), 0);
}

// A drawer on any edge, with a tab.
class EdgeScreen : public ScrollScreen {
public:
    EdgeScreen(EAnchor anchor, int16_t open, CPoint16 origin)
        : ScrollScreen(nullptr, anchor, open, origin, kDrawerLayer, kDrawer, 50, 1, -1, 0)
    {
        SetTab(new EFilmStripToggleUpDownButton(this, CPoint16(0, 0), kTab, 20, 40, 0, kDrawerLayer, 0, -1, kTab2));
    }
};

TEST_F(Screens, EachEdgeHoldsItsDrawerAndTab)
{
    // The 300 x 100 drawer on each edge: where it is closed and open, the
    // area it covers open, and its tab (20 x 40) outside its free edge.
    const struct {
        ScrollScreen::EAnchor anchor;
        CPoint16 origin;
        CPoint16 closed, open;
        CRect16 bounds;
        CPoint16 tabClosed;
    } cases[] = {
        {ScrollScreen::kAnchorLeft, {0, 100}, {-300, 100}, {0, 100}, {0, 100, 300, 200}, {0, 130}},
        {ScrollScreen::kAnchorTop, {100, 0}, {100, -100}, {100, 0}, {100, 0, 400, 100}, {240, 0}},
        {ScrollScreen::kAnchorRight, {640, 100}, {640, 100}, {340, 100}, {340, 100, 640, 200}, {620, 130}},
        {ScrollScreen::kAnchorBottom, {100, 480}, {100, 480}, {100, 380}, {100, 380, 400, 480}, {240, 440}},
    };
    for (const auto& c : cases) {
        EdgeScreen screen(c.anchor, 0, c.origin);
        EXPECT_EQ(screen.GetBackgroundLocation(), c.closed) << c.anchor;
        EXPECT_EQ(screen.GetBackgroundRect(), c.bounds) << c.anchor;
        EXPECT_EQ(screen.GetTab()->GetLocation(), c.tabClosed) << c.anchor;
        screen.Open(ScrollScreen::kDefaultStep, ScrollScreen::kDefaultStep);
        EXPECT_EQ(screen.GetBackgroundLocation(), c.open) << c.anchor;
        EXPECT_EQ(screen.GetTab()->GetLocation(), c.tabClosed + (c.open - c.closed)) << c.anchor;
        screen.Close(ScrollScreen::kDefaultStep, ScrollScreen::kDefaultStep);
        EXPECT_EQ(screen.GetBackgroundLocation(), c.closed) << c.anchor;
        // Made open, it starts where it opens to.
        EdgeScreen open(c.anchor, 1, c.origin);
        EXPECT_EQ(open.GetBackgroundLocation(), c.open) << c.anchor;
    }
}

TEST_F(Screens, CallRefreshRunsTheScreensOwnRefreshNotTheDirectors)
{
    Drawer drawer(nullptr, 0, 60);
    drawer.CallRefresh();
    EXPECT_EQ(drawer.log, (std::vector<std::string>{"refresh screen"}));
}

TEST_F(Screens, OnlyTheTabsToggleStaysOtherCommandsGoUp)
{
    Recorder lab;
    Drawer drawer(&lab, 0, ScrollScreen::kWholeDistance);
    Recorder stranger;
    drawer.Command(kCmdTabToggle, reinterpret_cast<intptr_t>(&stranger));
    drawer.Command(55, 0);
    EXPECT_EQ(lab.commands, (std::vector<int16_t>{kCmdTabToggle, 55}));
    EXPECT_FALSE(drawer.IsOpen());
    drawer.Command(kCmdTabToggle, reinterpret_cast<intptr_t>(static_cast<EFilmStripButton*>(drawer.GetTab())));
    EXPECT_TRUE(drawer.IsOpen());
    EXPECT_EQ(lab.commands.size(), 2u);
}

TEST_F(Screens, ASnapshotOfAPartlyVisiblePictureIsACutOutOfWhatShows)
{
    EAnimation picture(nullptr, CPoint16(-100, 100), kDrawerLayer, kDrawer, 0, 1);
    picture.SetBounds(CRect16(0, 100, 150, 200)); // the left third off the screen, the right one outside
    {
        EStaticImage image;
        image.Capture(picture, 1);
        ASSERT_TRUE(image.IsPlaced());
        EXPECT_NE(image.GetBitmap(), kDrawer);
        int16_t w = 0, h = 0;
        GetSpriteSize(image.GetBitmap(), &w, &h);
        EXPECT_EQ(CPoint16(w, h), CPoint16(150, 100));
        picture.Hide(kShowPlain);
        Ticks(1);
        EXPECT_EQ(Work(0, 150), kDrawerInk);
        EXPECT_EQ(Work(149, 150), kDrawerInk);
        EXPECT_EQ(Work(150, 150), 0);
        const int16_t cut = image.GetBitmap();
        image.Release();
        EXPECT_FALSE(image.IsPlaced());
        EXPECT_EQ(CountStatics(), 0);
        GetSpriteSize(cut, &w, &h);
        EXPECT_EQ(w, 0); // the cut-out went with the static
        // Hidden, with only-when-visible: no static.
        image.Capture(picture, 1);
        EXPECT_FALSE(image.IsPlaced());
    }
    // Wholly off the screen: none either.
    picture.Show(kShowPlain);
    picture.SetBounds(kScreenRect);
    picture.SetPosition(CPoint16(-400, 100));
    EStaticImage off;
    off.Capture(picture, 0);
    EXPECT_FALSE(off.IsPlaced());
    EXPECT_EQ(CountStatics(), 0);
}

} // namespace
