// SPDX-License-Identifier: GPL-3.0-or-later
// The dirty list: the merge rule's cases, and random rectangles against a
// brute-force coverage mask.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/CDirtyRectList.h"
#include "Platform/Clock.h"

namespace {

// Checks the dirty list against hand-worked cases and then against a pixel count, and the tick
// clock against fixed times. The list tests copy its contents into a vector through this helper,
// which keeps the list's own order, so an expected value must give the rectangles in that order
// too. Rectangles are half-open: right and bottom lie one past the last pixel. The clock test
// replaces the platform clock with one it sets itself, so its results don't depend on real time.
std::vector<SRect> Rects(const CDirtyRectList& list) { return {list.begin(), list.end()}; }

TEST(DirtyRects, MergeClipSubtractAndCollapse)
{
    // In "a merge catches more" the third rectangle overlaps only the first. Their union (0, 0,
    // 15, 15) then reaches the second, at columns 12 to 14, so merging has to go on until nothing
    // overlaps.
    struct Case {
        const char* name;
        std::vector<SRect> added;
        std::vector<SRect> want; // newest first
    } cases[] = {
        {"overlap merges", {{10, 10, 20, 20}, {15, 15, 30, 30}}, {{10, 10, 30, 30}}},
        {"touching stays apart", {{0, 0, 10, 10}, {10, 0, 20, 10}}, {{10, 0, 20, 10}, {0, 0, 10, 10}}},
        {"a merge catches more", {{0, 0, 10, 10}, {12, 0, 30, 3}, {5, 5, 15, 15}}, {{0, 0, 30, 15}}},
        {"clipped to the screen", {{-50, -50, 10, 10}}, {{0, 0, 10, 10}}},
        {"off the screen", {{700, 10, 800, 20}}, {}},
        {"empty", {{5, 5, 5, 9}, {9, 9, 3, 20}}, {}},
    };
    for (const Case& c : cases) {
        CDirtyRectList list;
        for (const SRect& r : c.added)
            list.Add(r);
        EXPECT_EQ(Rects(list), c.want) << c.name;
    }
    CDirtyRectList list;
    list.Add({100, 100, 200, 300});
    // A hole in the middle would leave a shape that is no rectangle, so the entry stays whole.
    list.Subtract({120, 120, 130, 130});
    EXPECT_EQ(Rects(list), (std::vector<SRect>{{100, 100, 200, 300}}));
    // This area spans the entry's full width, so what remains is one rectangle and the top can be
    // cut from 100 to 240.
    list.Subtract({0, 0, 640, 240});
    EXPECT_EQ(Rects(list), (std::vector<SRect>{{100, 240, 200, 300}}));
    list.Subtract({0, 0, 640, 480});
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.Collapse(), SRect{});
    EXPECT_TRUE(list.IsEmpty());
    list.Add({0, 0, 10, 10});
    list.Add({600, 400, 640, 480});
    EXPECT_TRUE(list.Intersects({5, 5, 6, 6}));
    // Shares only the edge x = 10 with the first entry, which is no overlap.
    EXPECT_FALSE(list.Intersects({10, 0, 20, 10}));
    // The parts inside the query are (5, 5, 10, 10) and (600, 400, 620, 420); the answer is the
    // box around both.
    EXPECT_EQ(list.GetIntersection({5, 5, 620, 420}), (SRect{5, 5, 620, 420}));
    EXPECT_EQ(list.GetIntersection({20, 20, 30, 30}), SRect{});
    // Trims the first entry to 8 columns and drops the second, which lies wholly outside.
    list.ClipTo({0, 0, 8, 480});
    EXPECT_EQ(Rects(list), (std::vector<SRect>{{0, 0, 8, 10}}));
    list.Add({600, 400, 640, 480});
    // Collapse also replaces the entries by the returned box, hence the count of 1 below.
    EXPECT_EQ(list.Collapse(), (SRect{0, 0, 640, 480}));
    EXPECT_EQ(list.GetCount(), 1u);
}

// Every pixel of every added rectangle (within the screen) is covered, no
// two listed rectangles overlap, and every listed rectangle is the
// bounding box of a connected group of what was added: nothing is grown
// beyond the merge rule.
TEST(DirtyRects, RandomRectanglesAgainstACoverageMask)
{
    constexpr int W = 160, H = 120;
    // A fixed seed repeats the same rectangles on every run, so a failing round can be reproduced.
    std::mt19937 random(1234);
    for (int round = 0; round < 200; ++round) {
        CDirtyRectList list(W, H);
        std::vector<SRect> added;
        const int count = 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i) {
            // Positions run from 20 before the screen to 19 past its far edge, and sizes from 0 to
            // 29, so clipped, off-screen and empty rectangles all turn up.
            const int x = static_cast<int>(random() % (W + 40)) - 20;
            const int y = static_cast<int>(random() % (H + 40)) - 20;
            const SRect r{x, y, x + static_cast<int>(random() % 30), y + static_cast<int>(random() % 30)};
            list.Add(r);
            const SRect clipped = IntersectRects(r, {0, 0, W, H});
            if (!clipped.IsEmpty())
                added.push_back(clipped);
        }
        std::vector<int> cover(W * H, 0);
        const std::vector<SRect> listed = Rects(list);
        for (size_t i = 0; i < listed.size(); ++i) {
            ASSERT_FALSE(listed[i].IsEmpty());
            ASSERT_TRUE((SRect{0, 0, W, H}).Contains(listed[i]));
            for (size_t j = i + 1; j < listed.size(); ++j)
                ASSERT_TRUE(IntersectRects(listed[i], listed[j]).IsEmpty()) << "round " << round;
            for (int y = listed[i].top; y < listed[i].bottom; ++y)
                for (int x = listed[i].left; x < listed[i].right; ++x)
                    ++cover[static_cast<size_t>(y * W + x)];
        }
        // A count of 0 would be a lost pixel and 2 an overlap. Pixels that merging added are not
        // looked at here; the union check below limits those.
        for (const SRect& r : added)
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    ASSERT_EQ(cover[static_cast<size_t>(y * W + x)], 1) << "round " << round;
        // Each listed rectangle is exactly the union of the added ones
        // inside it.
        for (const SRect& l : listed) {
            // Starts empty and relies on UnionRects ignoring an empty operand; otherwise (0, 0)
            // would be drawn into each box.
            SRect u{};
            for (const SRect& r : added)
                if (l.Contains(r))
                    u = UnionRects(u, r);
            ASSERT_EQ(u, l) << "round " << round;
        }
    }
}

TEST(TickClock, SixtiethsOfASecondAndNoFallAtTheWrap)
{
    platform::SteppedClock clock;
    platform::ScopedClock installed(clock);
    // Ticks are ms * 60 / 1000 rounded down: 1016 gives 60.96, so 60, and 1017 gives 61.02, so 61.
    // The last case lies 17 ms past 32 bits of milliseconds; a truncated time would give 1.
    struct {
        uint64_t ms;
        uint32_t ticks;
    } cases[] = {{0, 0}, {999, 59}, {1000, 60}, {1016, 60}, {1017, 61}, {4294967295ull, 257698037u},
                 {4294967296ull + 17, 257698038u}};
    for (const auto& c : cases) {
        clock.Set(c.ms);
        EXPECT_EQ(TimeInTicks(), c.ticks) << c.ms;
    }
    // A wait that spans the wrap lasts as long as asked (from part way
    // into a tick: 29 to 30 whole ticks).
    clock.Set((uint64_t{1} << 32) - 50);
    const uint64_t start = clock.Milliseconds();
    Wait(30);
    // Thirty ticks are 500 ms, and the wrap comes after the first 50. The bounds work out to 483
    // and 501 ms, and the 64-bit difference itself doesn't wrap.
    EXPECT_GE(clock.Milliseconds() - start, 29 * 1000 / 60u);
    EXPECT_LE(clock.Milliseconds() - start, 30 * 1000 / 60u + 1);
}

} // namespace
