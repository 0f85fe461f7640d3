// SPDX-License-Identifier: GPL-3.0-or-later
// Screen transitions on the stepped clock: every effect ends with the whole
// new page on the screen; wipes, pushes, slides and irises show the frames
// their geometry gives, at their pace, with coarser steps on a slow
// machine; the dissolve changes every pixel of its area exactly once; and
// no effect writes outside the screen or the page, runs past its time
// limit, or goes on when the program is closing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Engine/Display/CDirtyRectList.h"
#include "Engine/Display/COffScreen.h"
#include "Engine/Display/CTransitions.h"
#include "Platform/Clock.h"
#include "Platform/EventLoop.h"
#include "Platform/Trace.h"

namespace {

// The old picture (on the screen) and the new one (in the work page) never
// share a value, and neither uses the guard value.
uint8_t Old(int x, int y) { return static_cast<uint8_t>(1 + (x * 3 + y * 5) % 120); }
uint8_t New(int x, int y) { return static_cast<uint8_t>(121 + (x * 7 + y * 11) % 120); }
constexpr uint8_t kGuard = 255;

// A screen surface with a guard band all round it.
class GuardedScreen {
public:
    GuardedScreen(int width, int height) : mWidth(width), mHeight(height), mPitch(width + 2 * kBand)
    {
        mBytes.assign(static_cast<size_t>(mPitch) * (height + 2 * kBand), kGuard);
        Fill(Old);
    }
    CDeviceContext Dc() { return {Origin(), mWidth, mHeight, mPitch}; }
    uint8_t At(int x, int y) const { return mBytes[Index(x, y)]; }
    void Fill(uint8_t (*f)(int, int))
    {
        for (int y = 0; y < mHeight; ++y)
            for (int x = 0; x < mWidth; ++x)
                mBytes[Index(x, y)] = f(x, y);
    }
    bool GuardsIntact() const
    {
        for (int y = -kBand; y < mHeight + kBand; ++y)
            for (int x = -kBand; x < mWidth + kBand; ++x)
                if ((x < 0 || y < 0 || x >= mWidth || y >= mHeight) && mBytes[Index(x, y)] != kGuard)
                    return false;
        return true;
    }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    // The screen shows the page wherever both reach.
    ::testing::AssertionResult ShowsPage(const CDibG& page) const
    {
        for (int y = 0; y < std::min(mHeight, page.GetHeight()); ++y)
            for (int x = 0; x < std::min(mWidth, page.GetWidth()); ++x)
                if (At(x, y) != page.GetPixelXY(x, y))
                    return ::testing::AssertionFailure() << "pixel " << x << "," << y;
        return ::testing::AssertionSuccess();
    }

private:
    static constexpr int kBand = 24;
    size_t Index(int x, int y) const { return static_cast<size_t>(y + kBand) * mPitch + (x + kBand); }
    uint8_t* Origin() { return mBytes.data() + Index(0, 0); }
    int mWidth, mHeight, mPitch;
    std::vector<uint8_t> mBytes;
};

struct Frame {
    uint64_t ms;
};

class TransitionTest : public ::testing::Test {
protected:
    TransitionTest()
    {
        InitDIBSystem("", true, 0);
        platform::ClearEvents();
        platform::SetQuitPending(false);
        MakeWork(640, 480);
    }
    ~TransitionTest() override
    {
        platform::SetQuitPending(false);
        platform::ClearEvents();
    }

    void MakeWork(int width, int height)
    {
        work.FreeBits();
        work.Create(width, height, nullptr);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                work.SetPixelXY(x, y, New(x, y));
    }

    // A 640 x 480 page saved for the dissolve: the old picture, or one of
    // a single value (neither picture).
    void SaveOldPicture()
    {
        COffScreen old;
        old.Create(640, 480, nullptr);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                old.SetPixelXY(x, y, Old(x, y));
        transitions.SaveWorkPage(old);
    }
    void SaveFlatPage()
    {
        COffScreen old;
        old.Create(640, 480, nullptr);
        old.FillBits(3);
        transitions.SaveWorkPage(old);
    }

    // Runs the effect on `screen`; `onFrame` sees every frame presented.
    bool Run(GuardedScreen& screen, int16_t effect, CDirtyRectList* dirty = nullptr,
             CTransitions::SFade fade = {})
    {
        CTransitions::SScreen s;
        s.dc = screen.Dc();
        s.present = [&] {
            frames.push_back({clock.Milliseconds()});
            if (onFrame)
                onFrame(screen);
            clock.Advance(presentCostMs);
        };
        s.serviceSound = [&] { ++soundServices; };
        start = clock.Milliseconds();
        return transitions.DoTransition(s, work, dirty, {work.GetWidth(), work.GetHeight()}, effect, fade);
    }

    platform::SteppedClock clock{1000000};
    platform::ScopedClock scopedClock{clock};
    COffScreen work;
    CTransitions transitions;
    std::vector<Frame> frames;
    std::function<void(GuardedScreen&)> onFrame;
    uint32_t presentCostMs = 0;
    int soundServices = 0;
    uint64_t start = 0;
};

constexpr int kW = 638, kH = 478;

TEST_F(TransitionTest, EveryEffectEndsWithTheWholeNewPageOnTheScreen)
{
    const int16_t effects[] = {1, 2, 3, 4, 7, 8, 9, 10, -1, -2};
    for (int16_t effect : effects) {
        SCOPED_TRACE(effect);
        GuardedScreen screen(640, 480);
        frames.clear();
        if (effect == kScreenFade) {
            // The old picture as the saved page, the new one composed over it.
            MakeWork(640, 480);
            SaveOldPicture();
        }
        CDirtyRectList dirty;
        dirty.Add({0, 0, 640, 480});
        EXPECT_TRUE(Run(screen, effect, &dirty));
        EXPECT_TRUE(screen.ShowsPage(work));
        EXPECT_TRUE(screen.GuardsIntact());
        // It showed steps, not just the last frame, and stayed in its time.
        EXPECT_GE(frames.size(), 5u);
        EXPECT_LT(clock.Milliseconds() - start, 1500u);
        EXPECT_FALSE(platform::HasPendingEvents());
    }
}

TEST_F(TransitionTest, CodesWithoutAnEffectLeaveTheCopyToTheCaller)
{
    struct {
        int16_t effect;
        bool result;
    } cases[] = {{0, false}, {6, false}, {11, false}, {-3, false}, {32767, false}, {-32768, false}, {5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.effect);
        GuardedScreen screen(640, 480);
        frames.clear();
        EXPECT_EQ(Run(screen, c.effect), c.result);
        // Nothing shown: the screen keeps the old picture.
        EXPECT_TRUE(frames.empty());
        EXPECT_EQ(screen.At(320, 240), Old(320, 240));
        EXPECT_EQ(screen.At(0, 0), Old(0, 0));
    }
}

// Per frame: which columns show the new picture (a wipe's new part is a
// run of whole columns starting at one edge).
int NewColumnsFrom(const GuardedScreen& s, bool fromLeft)
{
    int n = 0;
    for (int i = 0; i < s.Width(); ++i) {
        const int x = fromLeft ? i : kW - 1 - i;
        if (x < 0 || s.At(x, 0) != New(x, 0))
            break;
        ++n;
    }
    // Nothing else shows the new picture, in any row.
    for (int y = 0; y < s.Height(); y += 37)
        for (int x = 0; x < s.Width(); ++x) {
            const bool inRun = fromLeft ? x < n : (x >= kW - n && x < kW);
            EXPECT_EQ(s.At(x, y), inRun ? New(x, y) : Old(x, y)) << x << "," << y;
        }
    return n;
}

TEST_F(TransitionTest, WipesRevealEightPixelColumnsEveryTwelveMilliseconds)
{
    for (bool right : {true, false}) {
        SCOPED_TRACE(right ? "wipe right" : "wipe left");
        GuardedScreen screen(640, 480);
        frames.clear();
        std::vector<int> revealed;
        onFrame = [&](GuardedScreen& s) {
            if (revealed.size() < 79)
                revealed.push_back(NewColumnsFrom(s, right));
        };
        EXPECT_TRUE(Run(screen, right ? kScreenWipeRight : kScreenWipeLeft));
        // 79 columns of 8 pixels, then the whole page at once.
        ASSERT_EQ(frames.size(), 80u);
        ASSERT_EQ(revealed.size(), 79u);
        for (size_t i = 0; i < revealed.size(); ++i) {
            EXPECT_EQ(revealed[i], 8 * static_cast<int>(i + 1)) << i;
            EXPECT_EQ(frames[i].ms - start, 12 * i) << i;
        }
        EXPECT_EQ(frames[78].ms - frames[0].ms, 936u);
        EXPECT_EQ(frames[79].ms, frames[78].ms);
        EXPECT_TRUE(screen.ShowsPage(work));
    }
}

TEST_F(TransitionTest, ALateMachineWipesInWiderColumnsAndFinishesAsSoon)
{
    // Every frame takes 25 ms to show: each step after the first is late.
    presentCostMs = 25;
    GuardedScreen screen(640, 480);
    std::vector<int> revealed;
    onFrame = [&](GuardedScreen& s) { revealed.push_back(NewColumnsFrom(s, true)); };
    EXPECT_TRUE(Run(screen, kScreenWipeRight));
    ASSERT_GE(revealed.size(), 3u);
    revealed.pop_back(); // the final whole page
    // Columns of 8, 8, 10, 12, ...: two pixels wider after each late step.
    std::vector<int> expected;
    for (int p = 0, s = 8, i = 0; p + s < kW; ++i) {
        p += s;
        expected.push_back(p);
        if (i >= 1)
            s += 2;
    }
    EXPECT_EQ(revealed, expected);
    EXPECT_LT(revealed.size(), 40u);
    EXPECT_TRUE(screen.ShowsPage(work));
}

// Whether every `rowStep`th row of the screen shows what `want` gives for
// each pixel, `p` pixels into an effect; the first pixel that does not is
// reported.
template <class Want>
bool ShowsAfter(const GuardedScreen& s, int p, int rowStep, Want want)
{
    for (int y = 0; y < 480; y += rowStep)
        for (int x = 0; x < 640; ++x)
            if (s.At(x, y) != want(x, y)) {
                ADD_FAILURE() << "after " << p << " pixels, at " << x << "," << y;
                return false;
            }
    return true;
}

TEST_F(TransitionTest, PushesMoveTheOldPictureOutAsTheNewOneEnters)
{
    for (bool right : {true, false}) {
        SCOPED_TRACE(right ? "push right" : "push left");
        GuardedScreen screen(640, 480);
        frames.clear();
        int p = 0;
        bool checked = true;
        onFrame = [&](GuardedScreen& s) {
            if (p + 8 >= kW) {
                p = -1; // the final whole page
                return;
            }
            p += 8;
            checked = checked && ShowsAfter(s, p, 13, [&](int x, int y) {
                if (x >= kW)
                    return Old(x, y); // the right strips wait for the end
                if (right)
                    return x < p ? New(kW - p + x, y) : Old(x - p, y);
                return x >= kW - p ? New(x - (kW - p), y) : Old(x + p, y);
            });
        };
        EXPECT_TRUE(Run(screen, right ? kScreenPushRight : kScreenPushLeft));
        EXPECT_EQ(p, -1);
        EXPECT_EQ(frames.size(), 80u);
        EXPECT_TRUE(screen.ShowsPage(work));
        EXPECT_TRUE(screen.GuardsIntact());
    }
}

TEST_F(TransitionTest, SlidesMoveOnlyTheNewPictureOverTheOldOne)
{
    for (bool right : {true, false}) {
        SCOPED_TRACE(right ? "slide right" : "slide left");
        GuardedScreen screen(640, 480);
        frames.clear();
        int p = 0;
        bool checked = true;
        onFrame = [&](GuardedScreen& s) {
            if (p >= kW)
                return;
            p += 2;
            checked = checked && ShowsAfter(s, p, 29, [&](int x, int y) {
                uint8_t want = Old(x, y);
                if (x < kW && right && x < p)
                    want = New(kW - p + x, y);
                else if (x < kW && !right && x >= kW - p)
                    want = New(x - (kW - p), y);
                return want;
            });
        };
        EXPECT_TRUE(Run(screen, right ? kScreenSlideRight : kScreenSlideLeft));
        // Untimed: 319 steps of 2 pixels with no wait between them.
        EXPECT_EQ(frames.size(), 320u);
        EXPECT_EQ(clock.Milliseconds(), start);
        EXPECT_TRUE(screen.ShowsPage(work));
    }
}

// The bounding box of the pixels within W x H that show the new picture
// (open) or still the old one (close), checked to be that whole box.
SRect SolidBox(const GuardedScreen& s, bool newPixels, bool stripsOld)
{
    SRect box{kW, kH, 0, 0};
    int count = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if ((s.At(x, y) == New(x, y)) == newPixels) {
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                       std::max(box.bottom, y + 1)};
                ++count;
            }
    if (count == 0)
        return {};
    EXPECT_EQ(count, box.Width() * box.Height()) << "not one rectangle";
    // The strips right and below W x H keep the old picture until the end
    // (the opening iris's last rings reach into them: they are clipped to
    // the page, not to W x H).
    if (stripsOld) {
        EXPECT_EQ(s.At(kW, 100), Old(kW, 100));
        EXPECT_EQ(s.At(100, kH + 1), Old(100, kH + 1));
    }
    return box;
}

TEST_F(TransitionTest, TheIrisOpensFromTheCentreAndClosesFromTheEdges)
{
    {
        SCOPED_TRACE("open");
        GuardedScreen screen(640, 480);
        std::vector<SRect> boxes;
        onFrame = [&](GuardedScreen& s) {
            if (boxes.size() < 13)
                boxes.push_back(SolidBox(s, true, false));
        };
        EXPECT_TRUE(Run(screen, kScreenIrisOpen));
        // The centre (26 x 19), then 12 rings at 20 ms, then the whole page.
        ASSERT_EQ(frames.size(), 14u);
        EXPECT_EQ(boxes[0], (SRect{306, 229, 332, 248}));
        for (size_t i = 1; i < boxes.size(); ++i) {
            const int k = static_cast<int>(i);
            const SRect want{std::max(306 - 26 * k, 0), 229 - 19 * k, std::min(332 + 26 * k, kW), 248 + 19 * k};
            EXPECT_EQ(boxes[i], want) << i;
            EXPECT_EQ(frames[i].ms - start, 20 * (i - 1)) << i;
        }
        EXPECT_TRUE(screen.ShowsPage(work));
    }
    {
        SCOPED_TRACE("close");
        GuardedScreen screen(640, 480);
        frames.clear();
        std::vector<SRect> holes;
        onFrame = [&](GuardedScreen& s) { holes.push_back(SolidBox(s, false, true)); };
        EXPECT_TRUE(Run(screen, kScreenIrisClose));
        ASSERT_GE(holes.size(), 3u);
        holes.pop_back();
        // The hole of the old picture shrinks by 26 x 19 on every side.
        for (size_t i = 0; i < holes.size(); ++i) {
            const int k = static_cast<int>(i) + 1;
            if (holes[i].IsEmpty())
                continue;
            EXPECT_EQ(holes[i], (SRect{26 * k, 19 * k, kW - 26 * k, kH - 19 * k})) << i;
            EXPECT_EQ(frames[i].ms - start, 20 * i) << i;
        }
        EXPECT_EQ(holes.size(), 12u);
        EXPECT_TRUE(screen.ShowsPage(work));
    }
}

TEST_F(TransitionTest, IrisSevenIsIrisOne)
{
    GuardedScreen one(640, 480), seven(640, 480);
    std::vector<std::vector<uint8_t>> a, b;
    auto record = [](std::vector<std::vector<uint8_t>>& to) {
        return [&to](GuardedScreen& s) {
            std::vector<uint8_t> row;
            for (int x = 0; x < 640; ++x)
                row.push_back(s.At(x, 240));
            to.push_back(row);
        };
    };
    onFrame = record(a);
    Run(one, 1);
    onFrame = record(b);
    Run(seven, 7);
    EXPECT_EQ(a, b);
}

// ---------------------------------------------------------------- the dissolve

class DissolveTest : public TransitionTest {
protected:
    DissolveTest()
    {
        // The old picture is what was saved; the new one is then composed.
        SaveOldPicture();
    }

    // Counts, per pixel, how often a frame changed it, and what each frame
    // changed within `area`.
    void Watch(GuardedScreen& screen, const SRect& area)
    {
        previous.assign(640 * 480, 0);
        changes.assign(640 * 480, 0);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                previous[static_cast<size_t>(y * 640 + x)] = screen.At(x, y);
        onFrame = [this, area](GuardedScreen& s) {
            int changed = 0, outside = 0, back = 0;
            SRect spread{640, 480, 0, 0};
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x) {
                    const size_t i = static_cast<size_t>(y * 640 + x);
                    if (s.At(x, y) == previous[i])
                        continue;
                    if (s.At(x, y) != New(x, y))
                        ++back;
                    if (x < area.left || x >= area.right || y < area.top || y >= area.bottom)
                        ++outside;
                    ++changed;
                    ++changes[i];
                    spread = UnionRects(spread.IsEmpty() ? SRect{x, y, x + 1, y + 1} : spread,
                                        {x, y, x + 1, y + 1});
                    previous[i] = s.At(x, y);
                }
            perFrame.push_back(changed);
            spreadPerFrame.push_back(spread);
            outsidePerFrame.push_back(outside);
            EXPECT_EQ(back, 0) << "a pixel changed to something but the new picture";
        };
    }

    std::vector<uint8_t> previous;
    std::vector<int> changes;
    std::vector<int> perFrame;
    std::vector<int> outsidePerFrame;
    std::vector<SRect> spreadPerFrame;
};

TEST_F(DissolveTest, EveryPixelOfTheAreaChangesExactlyOnce)
{
    std::srand(7);
    GuardedScreen screen(640, 480);
    const SRect area{40, 30, 600, 410};
    CDirtyRectList dirty;
    dirty.Add({40, 30, 300, 200});
    dirty.Add({350, 250, 600, 410});
    Watch(screen, area);
    EXPECT_TRUE(Run(screen, kScreenFade, &dirty));
    // 10 passes of n / 10 pixels, 30 ms apart, then the whole page.
    const int n = area.Width() * area.Height();
    ASSERT_EQ(perFrame.size(), 11u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(perFrame[static_cast<size_t>(i)], n / 10) << i;
        EXPECT_EQ(outsidePerFrame[static_cast<size_t>(i)], 0) << i;
        EXPECT_EQ(frames[static_cast<size_t>(i)].ms - start, 30u * static_cast<unsigned>(i));
    }
    // In random order: already the first pass reaches all over the area.
    EXPECT_EQ(spreadPerFrame[0], area);
    // The rest of the page shows with the final blit.
    EXPECT_EQ(perFrame[10], 640 * 480 - n + n % 10);
    EXPECT_TRUE(std::all_of(changes.begin(), changes.end(), [](int c) { return c == 1; }));
    EXPECT_TRUE(screen.ShowsPage(work));
    EXPECT_TRUE(screen.GuardsIntact());
    // The dirty list is collapsed to the area; the sound served per pass.
    ASSERT_EQ(dirty.GetCount(), 1u);
    EXPECT_EQ(*dirty.begin(), area);
    EXPECT_EQ(soundServices, 11);
    // Both pages hold the new picture.
    ASSERT_TRUE(transitions.HasSavedPage());
    EXPECT_EQ(transitions.GetSavedPage()->GetPixelXY(5, 5), New(5, 5));
    EXPECT_EQ(work.GetPixelXY(100, 100), New(100, 100));
}

TEST_F(DissolveTest, A101PixelAreaShowsTenPixelsAPassAndTheLastWithTheFinalBlit)
{
    GuardedScreen screen(640, 480);
    const SRect area{200, 100, 301, 101};
    CDirtyRectList dirty;
    dirty.Add(area);
    Watch(screen, area);
    EXPECT_TRUE(Run(screen, kScreenFade, &dirty));
    ASSERT_EQ(perFrame.size(), 11u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(perFrame[static_cast<size_t>(i)], 10) << i;
    EXPECT_EQ(perFrame[10], 640 * 480 - 100);
    EXPECT_TRUE(std::all_of(changes.begin(), changes.end(), [](int c) { return c == 1; }));
}

TEST_F(DissolveTest, TheSecondOfTwoDissolvesStartsFromThePictureTheFirstEndedWith)
{
    GuardedScreen screen(640, 480);
    CDirtyRectList dirty;
    dirty.Add({0, 0, 640, 480});
    EXPECT_TRUE(Run(screen, kScreenFade, &dirty));
    // A third picture is composed; no new save.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            work.SetPixelXY(x, y, static_cast<uint8_t>(New(x, y) == 200 ? 201 : 200));
    frames.clear();
    int firstPassThird = -1, firstPassOther = 0;
    onFrame = [&](GuardedScreen& s) {
        if (firstPassThird >= 0)
            return;
        firstPassThird = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const uint8_t v = s.At(x, y);
                if (v == (New(x, y) == 200 ? 201 : 200))
                    ++firstPassThird;
                else if (v != New(x, y))
                    ++firstPassOther;
            }
    };
    dirty.Add({0, 0, 640, 480});
    EXPECT_TRUE(Run(screen, kScreenFade, &dirty));
    // The first pass shows a tenth of the third picture over the second.
    EXPECT_EQ(firstPassThird, 640 * 480 / 10);
    EXPECT_EQ(firstPassOther, 0);
    EXPECT_TRUE(screen.ShowsPage(work));
}

TEST_F(TransitionTest, ADissolveWithoutASavedPageShowsNothingAndSaysWhy)
{
    std::vector<std::string> traces;
    auto old = platform::SetTraceSink([&](const std::string& t) { traces.push_back(t); });
    GuardedScreen screen(640, 480);
    CDirtyRectList dirty;
    dirty.Add({0, 0, 640, 480});
    EXPECT_FALSE(Run(screen, kScreenFade, &dirty));
    platform::SetTraceSink(old);
    EXPECT_TRUE(frames.empty());
    EXPECT_EQ(screen.At(10, 10), Old(10, 10));
    EXPECT_EQ(work.GetPixelXY(10, 10), New(10, 10));
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0], "Error: kScreenFade effect used without first calling SaveWorkPage()\n");
    // A saved page of another size cannot be dissolved from either.
    COffScreen small;
    small.Create(320, 240, nullptr);
    transitions.SaveWorkPage(small);
    EXPECT_FALSE(Run(screen, kScreenFade, &dirty));
    EXPECT_EQ(work.GetPixelXY(10, 10), New(10, 10));
    transitions.ReleaseSavedPage();
    EXPECT_FALSE(transitions.HasSavedPage());
}

TEST_F(DissolveTest, OddFadeSettingsStillEndWithTheNewPicture)
{
    struct {
        int32_t steps, stepTime;
        size_t frames;
    } cases[] = {
        {0, 30, 1},       // no passes: only the final blit (no division by 0)
        {-5, 30, 1},      // likewise
        {3, -40, 4},      // a negative pass time waits for nothing
        {1, 0, 2},        //
        {1000000, 1000, 11}, // a million passes of a second: cut at the limit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        GuardedScreen screen(640, 480);
        SaveFlatPage();
        frames.clear();
        CDirtyRectList dirty;
        dirty.Add({0, 0, 640, 480});
        EXPECT_TRUE(Run(screen, kScreenFade, &dirty, {c.steps, c.stepTime}));
        EXPECT_EQ(frames.size(), c.frames);
        EXPECT_LE(clock.Milliseconds() - start, CTransitions::kLimitMs + 1000);
        EXPECT_TRUE(screen.ShowsPage(work));
        EXPECT_EQ(work.GetPixelXY(7, 7), New(7, 7));
    }
}

// ---------------------------------------------------------------- ending early, clipping

TEST_F(TransitionTest, AClosingProgramEndsTheTransitionWithTheNewPageShown)
{
    const int16_t effects[] = {1, 2, 4, 8, 9, -1};
    for (bool byClose : {false, true})
        for (int16_t effect : effects) {
            SCOPED_TRACE(std::to_string(effect) + (byClose ? " close" : " quit"));
            platform::SetQuitPending(false);
            platform::ClearEvents();
            GuardedScreen screen(640, 480);
            frames.clear();
            SaveFlatPage();
            onFrame = [&](GuardedScreen&) {
                if (frames.size() != 3)
                    return;
                if (byClose) {
                    platform::Event close;
                    close.kind = platform::EventKind::Close;
                    platform::PostEvent(close);
                } else {
                    platform::SetQuitPending(true);
                }
            };
            CDirtyRectList dirty;
            dirty.Add({0, 0, 640, 480});
            EXPECT_TRUE(Run(screen, effect, &dirty));
            EXPECT_EQ(frames.size(), 4u);
            EXPECT_TRUE(screen.ShowsPage(work));
            // The close is left for the top-level loop.
            EXPECT_EQ(platform::HasEventOfKind(platform::EventKind::Close), byClose);
        }
}

TEST_F(TransitionTest, ATransitionThatCannotKeepUpStopsAtItsTimeLimit)
{
    // 100 ms a frame: the 319 steps of a slide would take half a minute.
    presentCostMs = 100;
    GuardedScreen screen(640, 480);
    EXPECT_TRUE(Run(screen, kScreenSlideRight));
    EXPECT_LE(clock.Milliseconds() - start, CTransitions::kLimitMs + 100);
    EXPECT_LT(frames.size(), 319u);
    EXPECT_TRUE(screen.ShowsPage(work));
}

TEST_F(TransitionTest, NoEffectWritesOutsideTheScreenOrReadsOutsideThePage)
{
    struct {
        int pageW, pageH, screenW, screenH;
    } cases[] = {
        {640, 480, 640, 480}, {640, 480, 320, 200}, {320, 200, 640, 480}, {10, 10, 640, 480},
        {3, 3, 640, 480},     {2, 2, 64, 48},       {1, 1, 64, 48},       {1, 480, 64, 48},
        {700, 30, 640, 480},  {30, 700, 64, 480},   {47, 47, 47, 47},
    };
    const int16_t effects[] = {1, 2, 3, 4, 8, 9, 10, -1, -2};
    for (const auto& c : cases)
        for (int16_t effect : effects) {
            SCOPED_TRACE(std::to_string(c.pageW) + "x" + std::to_string(c.pageH) + " on " +
                         std::to_string(c.screenW) + "x" + std::to_string(c.screenH) + ", effect " +
                         std::to_string(effect));
            MakeWork(c.pageW, c.pageH);
            transitions.SaveWorkPage(work);
            GuardedScreen screen(c.screenW, c.screenH);
            frames.clear();
            // Dirty rectangles that reach past the page and the screen.
            CDirtyRectList dirty(800, 800);
            dirty.Add({-50, -50, 60, 60});
            dirty.Add({600, 400, 800, 800});
            EXPECT_TRUE(Run(screen, effect, &dirty));
            EXPECT_TRUE(screen.GuardsIntact());
            EXPECT_TRUE(screen.ShowsPage(work));
            EXPECT_LE(clock.Milliseconds() - start, 2000u);
        }
}

TEST_F(TransitionTest, WithoutAScreenNothingIsWaitedFor)
{
    const int16_t effects[] = {1, 2, 3, 4, 7, 8, 9, 10, -1, -2};
    for (int16_t effect : effects) {
        SCOPED_TRACE(effect);
        SaveFlatPage();
        CTransitions::SScreen none;
        CDirtyRectList dirty;
        dirty.Add({0, 0, 640, 480});
        const uint64_t before = clock.Milliseconds();
        EXPECT_TRUE(transitions.DoTransition(none, work, &dirty, {640, 480}, effect, {}));
        EXPECT_EQ(clock.Milliseconds(), before);
        EXPECT_EQ(work.GetPixelXY(9, 9), New(9, 9));
        // The dissolve still leaves the new picture in both pages.
        if (effect == kScreenFade) {
            EXPECT_EQ(transitions.GetSavedPage()->GetPixelXY(9, 9), New(9, 9));
        }
    }
}

TEST_F(TransitionTest, TheSavedPageIsACopyOfTheWorkPageUntilReleased)
{
    EXPECT_FALSE(transitions.HasSavedPage());
    transitions.SaveWorkPage(work);
    ASSERT_TRUE(transitions.HasSavedPage());
    const COffScreen* saved = transitions.GetSavedPage();
    EXPECT_EQ(saved->GetWidth(), 640);
    EXPECT_EQ(saved->GetHeight(), 480);
    EXPECT_EQ(saved->GetPixelXY(123, 45), New(123, 45));
    // A later save replaces the copy; the work page stays its own.
    work.FillBits(9);
    transitions.SaveWorkPage(work);
    EXPECT_EQ(transitions.GetSavedPage()->GetPixelXY(123, 45), 9);
    work.SetPixelXY(123, 45, 10);
    EXPECT_EQ(transitions.GetSavedPage()->GetPixelXY(123, 45), 9);
    transitions.ReleaseSavedPage();
    EXPECT_FALSE(transitions.HasSavedPage());
    transitions.ReleaseSavedPage();
    // A page without bits saves nothing.
    COffScreen empty;
    transitions.SaveWorkPage(empty);
    EXPECT_FALSE(transitions.HasSavedPage());
}

} // namespace
