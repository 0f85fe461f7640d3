// SPDX-License-Identifier: GPL-3.0-or-later
// Scroll bars on a running engine with a scripted mouse: arrows that step
// and repeat, a track that pages toward a held pointer, a thumb that is
// dragged and dropped, over a content of lines shown a page at a time.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ScreenFixture.h"
#include "Visual/EDirectorRouting.h"
#include "Visual/EScrollbar.h"

namespace {

using screentest::SMouseStep;

constexpr int16_t kArrowPicture = 10; // 16 x 48: up, down and disabled rows of 16 x 16
constexpr int16_t kLayer = 5;
constexpr uint8_t kTrackColour = 20, kHighlight = 30, kFace = 31, kShadow = 32;
// A vertical bar: back arrow at (300, 100), a 16 x 200 track below it, the
// forward arrow below the track.
const CPoint16 kBack(300, 100), kOrigin(300, 116), kForward(300, 316);
constexpr int16_t kTrackLength = 200;

// Lines of content shown a page of rows at a time; the thumb offset is
// first * track / lines.
class LineBar : public EScrollbar {
public:
    LineBar(int lines, int rows, int first, const SFilmStripDescriptor& arrow)
        : EScrollbar(nullptr, kScrollVertical, kLayer, kOrigin, 16, kTrackLength, kTrackColour, kHighlight, kFace,
                     kShadow, kBack, arrow, kForward, arrow, 6, 3),
          mLines(lines),
          mRows(rows),
          first(first)
    {
    }
    int16_t IsAtStart() override { return first <= 0; }
    int16_t IsAtEnd() override { return first + mRows >= mLines; }
    void LineBack() override { --first; }
    void LineForward() override { ++first; }
    void PageBackStep() override { first = std::max(0, first - (mRows - 1)); }
    void PageForwardStep() override { first = std::max(0, std::min(first + mRows - 1, mLines - mRows)); }
    void SetScrollPixels(int16_t t) override { first = std::clamp(t * mLines / kTrackLength, 0, mLines - 1); }
    int16_t GetScrollPixels() override { return static_cast<int16_t>(first * kTrackLength / mLines); }
    double GetScale() override { return mLines > mRows ? static_cast<double>(mLines) / mRows : 1.0; }

    int mLines;
    int mRows;
    int first;
};

// A click as the top director routes it: to the enabled item the layers
// find under the point.
int16_t Deliver(CPoint16 point)
{
    InstallDirectorRouting();
    EDirector top(nullptr);
    return top.MouseClick(point);
}

class Scrollbars : public screentest::ScreenFixture {
protected:
    void SetUp() override
    {
        AddPicture(kArrowPicture, 16, 48, screentest::Pixels(16, 48, [](int, int y) { return 60 + y / 16; }));
        Start();
        arrow.Set(kArrowPicture, 3, 1, 16, 16);
    }
    // A click at a point as the top director delivers it, the button held
    // for the script's steps.
    int16_t Click(EScrollbar& bar, CPoint16 at, std::initializer_list<SMouseStep> then)
    {
        PressAt(at.x, at.y, then);
        (void)bar;
        return Deliver(at);
    }
    SFilmStripDescriptor arrow;
};

// Steps holding the button at a point for n ticks, then letting it go.
std::vector<SMouseStep> Hold(int16_t x, int16_t y, int n)
{
    std::vector<SMouseStep> steps(static_cast<size_t>(n), SMouseStep{x, y, true});
    steps.push_back({x, y, false});
    return steps;
}

// The pointer moves through a point to another, stays there a while and
// lets go.
std::vector<SMouseStep> Move(int16_t x, int16_t via, int16_t to)
{
    std::vector<SMouseStep> steps{{x, via, true}};
    for (int i = 0; i < 5; ++i)
        steps.push_back({x, to, true});
    steps.push_back({x, to, false});
    return steps;
}

TEST_F(Scrollbars, ArrowsTrackAndThumb)
{
    // 40 lines in 10 rows: a scale of 4, a thumb of 50 pixels, 5 pixels a line.
    struct Case {
        const char* what;
        int first;                    // the content's first line before
        CPoint16 at;                  // where the button goes down
        std::vector<SMouseStep> then; // the pointer's steps, one a tick
        int expectedFirst;
        int16_t expectedOffset;
        bool backEnabled, forwardEnabled;
    } cases[] = {
        {"forward arrow clicked", 0, {308, 308 + 16}, Hold(308, 324, 0), 1, 5, true, true},
        {"back arrow clicked", 5, {308, 108}, Hold(308, 108, 0), 4, 20, true, true},
        {"forward arrow held to the end", 25, {308, 324}, Hold(308, 324, 40), 30, 150, true, false},
        {"back arrow held to the start", 4, {308, 108}, Hold(308, 108, 40), 0, 0, false, true},
        {"track below the thumb: a page", 0, {308, 116 + 150}, Hold(308, 266, 0), 9, 45, true, true},
        {"track above the thumb: a page back", 20, {308, 116 + 20}, Hold(308, 136, 0), 11, 55, true, true},
        // Held at 150: pages to 9, 18, 27, where the thumb (135 to 185)
        // covers the pointer and paging pauses.
        {"track held until the thumb reaches the pointer", 0, {308, 266}, Hold(308, 266, 40), 27, 135, true, true},
        {"thumb dragged 100 down", 0, {308, 116 + 25}, Move(308, 191, 241), 20, 100, true, true},
        {"thumb dropped beyond the end", 0, {308, 141}, Move(308, 300, 441), 30, 150, true, false},
        {"thumb dragged back to the start", 30, {308, 116 + 160}, Move(308, 200, 100), 0, 0, false, true},
    };
    for (const Case& c : cases) {
        LineBar bar(40, 10, c.first, arrow);
        bar.Rebuild();
        ASSERT_EQ(bar.GetThumbLength(), 50) << c.what;
        ASSERT_EQ(bar.GetThumbOffset(), bar.GetScrollPixels()) << c.what;
        PressAt(c.at.x, c.at.y, {});
        for (const SMouseStep& s : c.then)
            screentest::Script().steps.push_back(s);
        EXPECT_EQ(Deliver(c.at), 1) << c.what;
        EXPECT_EQ(bar.first, c.expectedFirst) << c.what;
        EXPECT_EQ(bar.GetThumbOffset(), c.expectedOffset) << c.what;
        EXPECT_EQ(!bar.GetBackArrow()->IsDisabled(), c.backEnabled) << c.what;
        EXPECT_EQ(!bar.GetForwardArrow()->IsDisabled(), c.forwardEnabled) << c.what;
        screentest::Script().steps.clear();
        platform::SetKeyDown(platform::kVkLButton, false);
    }
}

TEST_F(Scrollbars, HeldTrackPagesAfterTheDelayThenEveryIntervalAndPausesBehindTheThumb)
{
    LineBar bar(100, 10, 0, arrow); // a 20-pixel thumb, 2 pixels a line
    bar.Rebuild();
    std::vector<int> firsts;
    std::vector<int> ticks;
    screentest::Script().onTick = [&] {
        if (firsts.empty() || firsts.back() != bar.first) {
            firsts.push_back(bar.first);
            ticks.push_back(screentest::Script().ticks);
        }
    };
    // Held at 60 along the track for 20 ticks, then at 190 until the end.
    std::vector<SMouseStep> steps = Hold(308, 116 + 60, 20);
    steps.pop_back();
    for (const SMouseStep& s : Hold(308, 116 + 190, 40))
        steps.push_back(s);
    PressAt(308, 176, {});
    for (const SMouseStep& s : steps)
        screentest::Script().steps.push_back(s);
    EXPECT_EQ(Deliver(CPoint16(308, 176)), 1);
    // 9 at the press, 18 after the delay of 6, 27 three ticks later; then
    // the thumb (54 to 74) covers 60 and paging waits for the pointer to
    // move below it; from there every 3 ticks to the end (90).
    ASSERT_GE(firsts.size(), 3u);
    EXPECT_EQ(firsts[0], 9);
    EXPECT_EQ(firsts[1], 18);
    EXPECT_EQ(firsts[2], 27);
    EXPECT_EQ(ticks[2] - ticks[1], 3);
    EXPECT_GE(ticks[1] - ticks[0], 5);
    EXPECT_LE(ticks[1] - ticks[0], 7);
    EXPECT_EQ(bar.first, 90);
    EXPECT_GE(ticks[3], 20) << "no paging while the thumb covers the pointer";
    EXPECT_TRUE(bar.GetForwardArrow()->IsDisabled());
    EXPECT_TRUE(bar.GetTrack()->IsEnabled());
}

// The first page's screen update runs a tick; one that deletes the bar
// (and the track being clicked with it) ends the click there.
TEST_F(Scrollbars, ATickThatDeletesTheBarDuringTheFirstPageEndsTheClick)
{
    auto bar = std::make_unique<LineBar>(100, 10, 0, arrow);
    bar->Rebuild();
    screentest::Script().onTick = [&] { bar.reset(); };
    PressAt(308, 176, {});
    for (const SMouseStep& s : Hold(308, 176, 20))
        screentest::Script().steps.push_back(s);
    const int before = screentest::Script().ticks;
    EXPECT_EQ(Deliver(CPoint16(308, 176)), 1);
    EXPECT_EQ(bar, nullptr);
    EXPECT_LE(screentest::Script().ticks - before, 2) << "no paging loop on a deleted bar";
    screentest::Script().onTick = nullptr;
    screentest::Script().steps.clear();
    platform::SetKeyDown(platform::kVkLButton, false);
}

TEST_F(Scrollbars, ContentThatFitsHidesTheThumbAndDisablesTheTrack)
{
    LineBar bar(8, 10, 0, arrow);
    // A new bar is disabled altogether.
    EXPECT_TRUE(bar.GetBackArrow()->IsDisabled());
    EXPECT_TRUE(bar.GetForwardArrow()->IsDisabled());
    EXPECT_FALSE(bar.GetTrack()->IsEnabled());
    EXPECT_FALSE(bar.GetThumb()->IsVisible());
    bar.Rebuild();
    EXPECT_EQ(bar.GetThumbSize(), CPoint16(16, int{kTrackLength}));
    EXPECT_FALSE(bar.GetThumb()->IsVisible());
    EXPECT_FALSE(bar.GetThumb()->IsEnabled());
    EXPECT_FALSE(bar.GetTrack()->IsEnabled());
    EXPECT_TRUE(bar.GetBackArrow()->IsDisabled());
    EXPECT_TRUE(bar.GetForwardArrow()->IsDisabled());
    // Nothing under the pointer takes the click.
    EXPECT_EQ(Click(bar, CPoint16(308, 200), {{308, 200, false}}), 0);
    EXPECT_EQ(bar.first, 0);
}

TEST_F(Scrollbars, ThumbLengthFollowsTheScaleAndNeverGoesBelowTenPixels)
{
    struct Case {
        int lines, rows, first;
        int16_t length, offset;
    } cases[] = {
        {20, 10, 0, 100, 0}, {30, 10, 10, 66, 66}, {10000, 10, 0, 10, 0}, {10000, 10, 9990, 10, 190},
    };
    for (const Case& c : cases) {
        LineBar bar(c.lines, c.rows, c.first, arrow);
        bar.Rebuild();
        EXPECT_EQ(bar.GetThumbLength(), c.length) << c.lines;
        EXPECT_EQ(bar.GetThumbOffset(), c.offset) << c.lines;
        EXPECT_TRUE(bar.GetThumb()->IsVisible());
        EXPECT_TRUE(bar.GetTrack()->IsEnabled());
    }
    // A position past where the thumb can go: the thumb stops at the end and
    // the content follows it.
    LineBar bar(10000, 10, 9999, arrow);
    bar.Rebuild();
    EXPECT_EQ(bar.GetThumbOffset(), 190);
    EXPECT_EQ(bar.first, 190 * 10000 / kTrackLength);
}

TEST_F(Scrollbars, TheThumbIsBevelledAndTheBarScrollsToItsEnds)
{
    LineBar bar(40, 10, 0, arrow);
    bar.Rebuild();
    Ticks(5);
    // 2-pixel highlight top and left, shadow right and bottom, face inside.
    EXPECT_EQ(Work(300, 116), kHighlight);
    EXPECT_EQ(Work(301, 130), kHighlight);
    EXPECT_EQ(Work(315, 130), kShadow);
    EXPECT_EQ(Work(308, 165), kShadow);
    EXPECT_EQ(Work(308, 130), kFace);
    EXPECT_EQ(Work(308, 200), kTrackColour);
    // The arrows: the back one disabled (row 2) at the start.
    EXPECT_EQ(Work(308, 108), 62);
    EXPECT_EQ(Work(308, 324), 60);
    bar.ScrollToEnd();
    EXPECT_EQ(bar.GetThumbOffset(), 150);
    EXPECT_EQ(bar.first, 30);
    bar.ScrollToStart();
    EXPECT_EQ(bar.first, 0);
    bar.PageForward();
    EXPECT_EQ(bar.first, 9);
    bar.PageBack();
    EXPECT_EQ(bar.first, 0);
    bar.PageBack(); // at the start already
    EXPECT_EQ(bar.first, 0);
    // A step at either end does not leave the content's range.
    bar.StepLine(0);
    EXPECT_EQ(bar.first, 0);
    bar.ClickForwardArrow();
    EXPECT_EQ(bar.first, 1);
    EXPECT_FALSE(bar.GetForwardArrow()->IsDown());
    bar.Enable(0);
    bar.PageForward();
    EXPECT_EQ(bar.first, 1) << "a disabled track does not page";
    bar.ClickForwardArrow();
    EXPECT_EQ(bar.first, 1);
}

} // namespace
