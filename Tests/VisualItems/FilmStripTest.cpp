// SPDX-License-Identifier: GPL-3.0-or-later
// Film strips on a running engine: which cell the screen shows after cell
// changes, moves and descriptor changes, the slide show's eight orders,
// ranges, repeats and end cells against golden cell sequences, the refused
// reversed range, and press tracking with scripted pointer events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Display/CScanList.h"
#include "Engine/Display/DisplayFaults.h"
#include "Engine/Display/ScanCalls.h"
#include "StripFixture.h"
#include "Visual/EFilmStrip.h"

namespace {

using namespace striptest;

// The fault hook is a plain function that receives only a text, so the count has to live outside
// the fixture. SetUp resets it for the next test.
int gFaults = 0;
void CountFault(const char*) { ++gFaults; }

class FilmStrips : public Engine {
protected:
    void SetUp() override
    {
        Engine::SetUp();
        gFaults = 0;
        // Setting a hook answers the one it replaces. That one is kept so TearDown can put it
        // back, or CountFault would stay installed for whatever runs next in this process.
        mOldHook = display::SetCallerFaultHook(CountFault);
    }
    void TearDown() override
    {
        display::SetCallerFaultHook(mOldHook);
        Engine::TearDown();
    }
    SFilmStripDescriptor Grid(int rows, int columns, int width, int height)
    {
        SFilmStripDescriptor d;
        d.Set(MakeGrid(rows, columns, width, height), static_cast<int16_t>(rows), static_cast<int16_t>(columns),
              static_cast<int16_t>(width), static_cast<int16_t>(height));
        return d;
    }
    // The index the screen shows at the cell's place; background around it
    // must stay, so exactly one cell shows.
    uint8_t Shown(const EFilmStrip& strip, CPoint16 at)
    {
        const int w = strip.GetCellWidth(), h = strip.GetCellHeight();
        // For an 8 x 6 cell at (100, 50) this reads (100, 50) and (107, 55), which must agree, and
        // then (108, 50), (100, 56), (99, 50) and (100, 49), which must be background. The place
        // therefore needs a free pixel on all four sides.
        const uint8_t v = ScreenAt(at.x, at.y);
        EXPECT_EQ(ScreenAt(at.x + w - 1, at.y + h - 1), v) << "the whole cell";
        EXPECT_EQ(ScreenAt(at.x + w, at.y), background) << "right of the cell";
        EXPECT_EQ(ScreenAt(at.x, at.y + h), background) << "below the cell";
        EXPECT_EQ(ScreenAt(at.x - 1, at.y), background) << "left of the cell";
        EXPECT_EQ(ScreenAt(at.x, at.y - 1), background) << "above the cell";
        return v;
    }
    display::CallerFaultHook mOldHook = nullptr;
};

TEST_F(FilmStrips, EachCellShowsAloneAtTheStripsPlace)
{
    const CPoint16 at(100, 50);
    EFilmStrip strip(nullptr, at, Grid(2, 3, 8, 6), 5, 1, 2, 0, 1);
    Ticks(3);
    EXPECT_EQ(strip.GetRow(), 1);
    EXPECT_EQ(strip.GetColumn(), 2);
    EXPECT_EQ(strip.GetLocation(), at);
    // GetLocation is where the visible cell lies, GetPosition where the corner of the whole grid
    // lies. Cell (1, 2) is 2 * 8 right and 1 * 6 down in the grid, so the grid starts at (84, 44).
    EXPECT_EQ(strip.GetPosition(), CPoint16(100 - 16, 50 - 6));
    EXPECT_EQ(Shown(strip, at), CellIndex(1, 2));
    EXPECT_EQ(strip.GetCellRect(1, 2), CRect16(16, 6, 24, 12));
    EXPECT_EQ(strip.GetCellSizeRect(), CRect16(0, 0, 8, 6));

    // The steps change the column alone, the row alone and both together, so an offset wrong in
    // one direction shows up as a wrong cell or a moved one.
    const std::vector<std::pair<int, int>> path = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 2}, {1, 2}, {0, 0}};
    std::vector<int> shown, golden;
    for (auto [r, c] : path) {
        strip.SetCell(static_cast<int16_t>(r), static_cast<int16_t>(c));
        // The wait lets the queued change finish, and the two ticks after it let the screen catch
        // up before it is read.
        strip.WaitUntilDone();
        Ticks(2);
        EXPECT_EQ(strip.GetLocation(), at);
        shown.push_back(Shown(strip, at));
        golden.push_back(CellIndex(r, c));
    }
    EXPECT_EQ(shown, golden);
}

TEST_F(FilmStrips, ThePositionOfAStripIsThePlaceOfItsCell)
{
    EFilmStrip strip(nullptr, CPoint16(10, 10), Grid(2, 3, 40, 30), 5, 1, 2, 0, 1);
    const CPoint16 p(200, 150);
    // SetPosition takes the place of the cell, while GetPosition answers the grid's corner: 200 -
    // 2 * 40 and 150 - 1 * 30, both 120. Passing the result of GetPosition back in would move the
    // strip.
    strip.SetPosition(p);
    strip.WaitUntilDone();
    Ticks(2);
    EXPECT_EQ(strip.GetPosition(), CPoint16(200 - 80, 150 - 30));
    EXPECT_EQ(strip.GetLocation(), p);
    EXPECT_EQ(Shown(strip, p), CellIndex(1, 2));

    // The same cell again moves nothing and queues nothing.
    strip.SetCell(1, 2);
    // Read straight after SetCell with no ticks between, so that a queued change would not have
    // had time to finish.
    EXPECT_EQ(GetAnimStatus(strip.GetAnim()), 1);
    EXPECT_EQ(strip.GetPosition(), CPoint16(120, 120));
}

TEST_F(FilmStrips, ANewDescriptorShowsItsCellInPlace)
{
    const CPoint16 at(60, 60);
    EFilmStrip strip(nullptr, at, Grid(2, 2, 10, 10), 5, 1, 1, 0, 1);
    // A grid of other cells (20 x 8) over a picture of its own.
    SFilmStripDescriptor other;
    other.Set(MakeGridShaped(3, 1, 20, 8, [](int r, int, int, int) { return static_cast<uint8_t>(90 + r); }), 3, 1,
              20, 8);
    // Row 2 of the new grid lies 16 down, where the old cell (1, 1) lay 10 right and 10 down. The
    // grid's corner has to move for the cell to stay at the same place, where row 2 shows as 90 +
    // 2.
    strip.SetDescriptor(other, 2, 0, 0);
    strip.WaitUntilDone();
    Ticks(2);
    EXPECT_EQ(strip.GetDescriptor(), other);
    EXPECT_EQ(strip.GetResourceId(), other.resourceId);
    EXPECT_EQ(strip.GetLocation(), at);
    EXPECT_EQ(Shown(strip, at), 92);
}

// One slide-show case: the cells shown, one per interval, from the start.
struct SlideCase {
    const char* name;
    int rows, columns;
    int32_t order;
    // Repeats of -1 run for ever, while 0 and 1 both end at the first wrap. When a show ends with
    // showLast 0 it stays on the last cell visited; with 1 it goes back to the first cell of its
    // range, or with endOnStart also 1 to the first cell its order has in the whole strip.
    int16_t repeats, showLast, endOnStart;
    // A value of -1 stands for the end of the grid on that side, so four of them cover the whole
    // strip.
    int16_t firstRow, lastRow, firstColumn, lastColumn;
    std::vector<std::pair<int, int>> cells; // shown at 0, 1, 2, ... intervals
    // The state expected after the last listed cell. Shows that end repeat their final cell in the
    // list to prove that it stays put.
    bool runningAfter;
};

TEST_F(FilmStrips, SlideShowsVisitTheirCellsInOrder)
{
    const std::vector<SlideCase> cases = {
        {"along a row for ever", 1, 8, kSlideRight, -1, 0, 0, -1, -1, -1, -1,
         {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}, {0, 0}, {0, 1}}, true},
        {"two passes end on the last cell", 1, 8, kSlideRight, 2, 0, 0, -1, -1, -1, -1,
         {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}, {0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4},
          {0, 5}, {0, 6}, {0, 7}, {0, 7}, {0, 7}},
         false},
        {"two passes, show the last cell", 1, 8, kSlideRight, 2, 1, 0, -1, -1, -1, -1,
         {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}, {0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4},
          {0, 5}, {0, 6}, {0, 7}, {0, 0}, {0, 0}},
         false},
        {"rows forward over a grid", 2, 3, kSlideRowsForward, -1, 0, 0, -1, -1, -1, -1,
         {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {0, 0}}, true},
        {"columns forward", 2, 3, kSlideColumnsForward, -1, 0, 0, -1, -1, -1, -1,
         {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {0, 0}}, true},
        {"rows backward", 2, 3, kSlideRowsBackward, -1, 0, 0, -1, -1, -1, -1,
         {{1, 2}, {1, 1}, {1, 0}, {0, 2}, {0, 1}, {0, 0}, {1, 2}}, true},
        {"columns backward", 2, 3, kSlideColumnsBackward, -1, 0, 0, -1, -1, -1, -1,
         {{1, 2}, {0, 2}, {1, 1}, {0, 1}, {1, 0}, {0, 0}, {1, 2}}, true},
        {"leftwards over a column range", 1, 8, kSlideLeft, -1, 0, 0, -1, -1, 2, 4,
         {{0, 4}, {0, 3}, {0, 2}, {0, 4}, {0, 3}}, true},
        {"down a sub-range, once, ending on the range's first row", 4, 2, kSlideDown, 1, 1, 0, 1, 2, 1, 1,
         {{1, 1}, {2, 1}, {1, 1}, {1, 1}}, false},
        {"down once, ending on the strip's own start", 4, 2, kSlideDown, 1, 1, 1, 1, 2, 1, 1,
         {{1, 1}, {2, 1}, {0, 1}, {0, 1}}, false},
        {"up, repeats 0 ends at the first wrap", 3, 1, kSlideUp, 0, 0, 0, -1, -1, -1, -1,
         {{2, 0}, {1, 0}, {0, 0}, {0, 0}}, false},
        {"up, repeats 1 likewise", 3, 1, kSlideUp, 1, 0, 0, -1, -1, -1, -1, {{2, 0}, {1, 0}, {0, 0}, {0, 0}}, false},
        {"rows backward once, ending on the strip's own start", 3, 3, kSlideRowsBackward, 1, 1, 1, 0, 1, 0, 1,
         {{1, 1}, {1, 0}, {0, 1}, {0, 0}, {2, 2}, {2, 2}}, false},
    };
    // Steps fall on multiples of 6 and the screen is read at 3, 9, 15 and so on, which leaves 3
    // ticks either way for drawing.
    const int16_t interval = 6;
    for (const SlideCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CPoint16 at(300, 200);
        // The strip is built on cell (0, 0), yet the backward cases expect the far cell in the
        // first sample. Starting a show thus jumps to the first cell of its order without waiting
        // an interval.
        EFilmStrip strip(nullptr, at, Grid(c.rows, c.columns, 6, 4), 5, 0, 0, 0, 1);
        strip.StartSlideShow(interval, c.order, c.repeats, c.showLast, c.firstRow, c.lastRow, c.firstColumn,
                             c.lastColumn, c.endOnStart);
        std::vector<int> shown, golden;
        // Looked at halfway between two steps.
        Ticks(interval / 2);
        for (auto [r, col] : c.cells) {
            shown.push_back(Shown(strip, at));
            golden.push_back(CellIndex(r, col));
            Ticks(interval);
        }
        EXPECT_EQ(shown, golden);
        EXPECT_EQ(strip.IsSlideShowRunning(), c.runningAfter);
        // A show is in the idle list exactly while it runs, so one that ended by itself must have
        // taken itself out.
        EXPECT_EQ(idleList.Contains(&strip.GetSlideShow()), c.runningAfter);
    }
}

TEST_F(FilmStrips, AShowStopsChangesPaceAndGoesWithItsStrip)
{
    const CPoint16 at(300, 200);
    {
        EFilmStrip strip(nullptr, at, Grid(1, 8, 6, 4), 5, 0, 0, 0, 1);
        strip.StartSlideShow(6, kSlideRight, -1, 0, -1, -1, -1, -1, 0);
        EXPECT_EQ(strip.GetSlideShow().GetOrder(), kSlideRight);
        Ticks(13); // steps at 6 and 12
        EXPECT_EQ(strip.GetColumn(), 2);
        // From now on every 2 ticks: the due step moves from 18 to 14.
        strip.GetSlideShow().ChangeInterval(2);
        Ticks(2);
        // At tick 15 the moved step at 14 has been taken. The next is due at 16, so tick 17 finds
        // column 4.
        EXPECT_EQ(strip.GetColumn(), 3);
        Ticks(2);
        EXPECT_EQ(strip.GetColumn(), 4);
        strip.StopSlideShow();
        EXPECT_FALSE(strip.IsSlideShowRunning());
        // At one step every 2 ticks this would be five more steps if the show were still running.
        Ticks(10);
        EXPECT_EQ(strip.GetColumn(), 4);
        // Started again so that the strip is destroyed with its show running, which is the case
        // checked after the block.
        strip.StartSlideShow(6, kSlideRight, -1, 0, -1, -1, -1, -1, 0);
        EXPECT_TRUE(idleList.Contains(&strip.GetSlideShow()));
    }
    // The running show left the idle list with its strip.
    EXPECT_EQ(idleList.GetCount(), 0);
    // Runs the engine on after the strip is gone, when a show left in the idle list would be
    // called after its destruction.
    Ticks(10);
}

TEST_F(FilmStrips, AReversedRangeIsRefused)
{
    const CPoint16 at(300, 200);
    EFilmStrip strip(nullptr, at, Grid(3, 8, 6, 4), 5, 0, 1, 0, 1);
    // A build without caller checks reports no faults, but the refusals themselves are expected in
    // either build. That is why just the counts depend on this.
    const int expected = display::kCallerChecks ? 1 : 0;
    // Columns 5 to 2: nothing starts, the cell stays.
    strip.StartSlideShow(6, kSlideRight, -1, 0, -1, -1, 5, 2, 0);
    EXPECT_EQ(gFaults, expected);
    EXPECT_FALSE(strip.IsSlideShowRunning());
    // The strip was built on column 1. A show that had started would have jumped to the first
    // column of its range.
    EXPECT_EQ(strip.GetColumn(), 1);
    // Rows 2 to 1 likewise.
    strip.StartSlideShow(6, kSlideDown, -1, 0, 2, 1, -1, -1, 0);
    EXPECT_EQ(gFaults, 2 * expected);
    EXPECT_FALSE(strip.IsSlideShowRunning());
    // A last row of -1 is the grid's last (2): from row 3 that is reversed.
    strip.StartSlideShow(6, kSlideDown, -1, 0, 3, -1, -1, -1, 0);
    EXPECT_EQ(gFaults, 3 * expected);
    EXPECT_FALSE(strip.IsSlideShowRunning());

    // A running show keeps running and keeps its range.
    strip.StartSlideShow(6, kSlideDown, -1, 0, 0, 1, -1, -1, 0);
    ASSERT_TRUE(strip.IsSlideShowRunning());
    strip.StartSlideShow(6, kSlideDown, -1, 0, 1, 0, -1, -1, 0);
    EXPECT_TRUE(strip.IsSlideShowRunning());
    strip.GetSlideShow().SetRowRange(2, 0);
    // Two more refusals since the count of 3: the start with rows 1 to 0 and the range 2 to 0.
    EXPECT_EQ(gFaults, 5 * expected);
    std::vector<int> rows;
    for (int i = 0; i < 4; ++i) {
        Ticks(6);
        rows.push_back(strip.GetRow());
    }
    // The range is still 0 to 1, so the row alternates, and the fourth step leaves it on 0.
    EXPECT_EQ(rows, (std::vector<int>{1, 0, 1, 0}));
    // A good row range takes effect at the next step.
    strip.GetSlideShow().SetRowRange(1, 2);
    Ticks(6);
    Ticks(6);
    // From row 0 the two steps go to 1 and then 2. Under the old range they would have ended on 0
    // again.
    EXPECT_EQ(strip.GetRow(), 2);
    EXPECT_EQ(gFaults, 5 * expected);
}

class StripPress : public FilmStrips {
protected:
    // A 2 x 1 strip of 20 x 10 cells at (100, 50): row 0 normal, row 1 pressed.
    void SetUp() override
    {
        FilmStrips::SetUp();
        // Held by pointer so that it can be created after the engine starts and destroyed before
        // it stops. A plain member would live until after TearDown.
        strip = std::make_unique<EFilmStrip>(nullptr, at, Grid(2, 1, 20, 10), 5, 0, 0, 0, 1);
        Ticks(2);
    }
    void TearDown() override
    {
        // The strip goes first, while the engine it was drawn by is still up.
        strip.reset();
        FilmStrips::TearDown();
    }
    const CPoint16 at{100, 50};
    std::unique_ptr<EFilmStrip> strip;
};

TEST_F(StripPress, TheCellFollowsThePointerUntilTheButtonComesUp)
{
    PressAt(105, 55);
    // What shows while held: pressed, off (normal), back on (pressed).
    for (uint32_t t : {3u, 9u, 15u})
        At(t, ScriptStep::Probe, 105, 55);
    // The script is filled out of time order, but the events run by their ticks: probe 3, move off
    // 5, probe 9, move back 10, probe 15, release 20. The probes sit between the moves so that the
    // cell has had time to change.
    At(5, ScriptStep::Move, 300, 300);
    At(10, ScriptStep::Move, 110, 52);
    At(20, ScriptStep::Up, 110, 52);
    const uint32_t start = TickCount();
    // The first pair is the pressed cell (1, 0), the second the normal cell (0, 0). The call
    // blocks until the release, so everything that happens meanwhile has to be scripted before it.
    EXPECT_EQ(strip->TrackPress(1, 0, 0, 0), 1);
    EXPECT_GE(TickCount() - start, 20u);
    EXPECT_EQ(mProbes, (std::vector<uint8_t>{CellIndex(1, 0), CellIndex(0, 0), CellIndex(1, 0)}));
    Ticks(2);
    EXPECT_EQ(Shown(*strip, at), CellIndex(1, 0)); // the pressed cell stays
    EXPECT_EQ(strip->GetRow(), 1);
}

TEST_F(StripPress, ReleasedOffTheStripItAnswers0AndShowsTheNormalCell)
{
    PressAt(105, 55);
    At(4, ScriptStep::Move, 300, 300);
    At(8, ScriptStep::Up, 300, 300);
    EXPECT_EQ(strip->TrackPress(1, 0, 0, 0), 0);
    Ticks(2);
    EXPECT_EQ(Shown(*strip, at), CellIndex(0, 0));

    // Tested against a rect instead of the pixels: off the strip but in
    // the rect counts as over it.
    PressAt(105, 55);
    At(4, ScriptStep::Move, 130, 55);
    At(8, ScriptStep::Up, 130, 55);
    // The strip ends at x 120 and the pointer is let go at 130, inside the rect's 100 to 140. The
    // rect is thus in screen coordinates, unlike a button's hit rect.
    EXPECT_EQ(strip->TrackPressInRect(CRect16(100, 50, 140, 60), 1, 0, 0, 0), 1);
    EXPECT_EQ(strip->GetRow(), 1);
}

TEST_F(StripPress, WhileScanningThePressCountsAtOnce)
{
    display.GetScanList()->SetActive(true);
    ASSERT_TRUE(IsScanning());
    // No button is held at all: the scanning switch made the press.
    const uint32_t start = TickCount();
    EXPECT_EQ(strip->TrackPress(1, 0, 0, 0), 1);
    // The call must not wait for a release, since none is scripted and none would come.
    EXPECT_LE(TickCount() - start, 3u);
    Ticks(2);
    EXPECT_EQ(Shown(*strip, at), CellIndex(1, 0));
    display.GetScanList()->SetActive(false);
}

TEST_F(StripPress, ACloseEndsTheTrackingAndIsLeftForTheTopLevelLoop)
{
    PressAt(105, 55);
    // A pending close has to end the tracking, because no release is scripted. The press then
    // counts as not made: the answer is 0 and row 0 shows.
    platform::SetQuitPending(true);
    EXPECT_EQ(strip->TrackPress(1, 0, 0, 0), 0);
    EXPECT_EQ(strip->GetRow(), 0);
    EXPECT_TRUE(platform::IsQuitPending());
    // The close flag and the held mouse button are platform state that the strip leaves alone, so
    // both are undone here for the tests that follow.
    platform::SetQuitPending(false);
    platform::InjectLeftButton(105, 55, false);
}

} // namespace
