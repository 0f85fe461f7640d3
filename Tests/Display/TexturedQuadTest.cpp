// SPDX-License-Identifier: GPL-3.0-or-later
// Texture-mapped quads: the sampling of the affine filler worked out from
// its fixed-point steps, reflection by corner order, degenerate polygons,
// refusal of quads beyond the edge tables and clipping to both blocks.
#include <gtest/gtest.h>

#include <vector>

#include "DisplayFixture.h"
#include "Engine/Display/TexturedQuad.h"
#include "FakeSpriteTable.h"

using displaytest::FakeSpriteTable;

namespace {

using Pixels = std::vector<uint8_t>;

// Checks the quad mapper on small pixel blocks whose expected bytes can be worked out by hand.
// Some tests go through MapSpriteToQuad, which takes a sprite id and four corners and gives the id
// of a new sprite in the fake table, or 0. Others call DrawTexturedPolygon directly on two pixel
// blocks, so that corners may lie outside either block. Expected pixels come from the 8-bit
// fixed-point steps, from a second mapping or from written-out values. GoogleTest builds a new
// fixture, and so a new table, for each test.
class TexturedQuadTest : public ::testing::Test {
protected:
    // Runs after each test body, even one cut short by a failed ASSERT, so the table's guard and
    // release checks also cover tests that look only at pixels.
    void TearDown() override
    {
        EXPECT_TRUE(table.AllGuardsIntact());
        EXPECT_TRUE(table.AllReleased());
    }
    FakeSpriteTable table;
};

TEST_F(TexturedQuadTest, UprightRectangleSamplesBySteppedColumnsAndRows)
{
    for (auto [w, h] : {std::pair{7, 5}, std::pair{16, 16}, std::pair{3, 9}, std::pair{1, 1}}) {
        const int16_t src = table.MakePattern(w, h);
        // Destination corners lie one past the last pixel: a right edge at w gives a sprite w
        // wide, with columns 0 to w - 1.
        const int16_t made = MapSpriteToQuad(src, CPoint16(0, 0), CPoint16(w, 0), CPoint16(w, h), CPoint16(0, h));
        ASSERT_NE(made, 0);
        auto& quad = table[made];
        ASSERT_EQ(quad.width, w);
        ASSERT_EQ(quad.height, h);
        EXPECT_TRUE(quad.transparent);
        EXPECT_EQ(quad.originX, 0);
        EXPECT_EQ(quad.originY, 0);
        // The source span is w - 1 but it is divided over w columns, and the division rounds down.
        // For w = 7 the step is 6 * 256 / 7 = 219, so column 6 samples 6 * 219 >> 8 = 5, not 6.
        const int s = (w - 1) * 256 / w; // per column
        const int t = (h - 1) * 256 / h; // per row, along the edges
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(quad.At(x, y), table[src].At((x * s) >> 8, (y * t) >> 8))
                    << w << "x" << h << " at " << x << "," << y;
        // A source one column wide has only its last column to sample, so the check would fail
        // there.
        if (w > 1) {
            // The last source column is never reached.
            for (int y = 0; y < h; ++y)
                EXPECT_NE(quad.At(w - 1, y), table[src].At(w - 1, (y * t) >> 8));
        }
    }
}

TEST_F(TexturedQuadTest, CounterClockwiseCornersReflectAcrossTheDiagonal)
{
    // A square keeps the row and column steps equal; otherwise swapping x and y would not give
    // matching pixels.
    const int n = 9;
    const int16_t src = table.MakePattern(n, n);
    const int16_t upright = MapSpriteToQuad(src, CPoint16(0, 0), CPoint16(n, 0), CPoint16(n, n), CPoint16(0, n));
    // The second corner, which takes the source's top right, is now at the bottom left, so source
    // x runs downwards.
    const int16_t reflected = MapSpriteToQuad(src, CPoint16(0, 0), CPoint16(0, n), CPoint16(n, n), CPoint16(n, 0));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            ASSERT_EQ(table[reflected].At(x, y), table[upright].At(y, x)) << x << "," << y;
    // The source's top row runs down the left column.
    const int s = (n - 1) * 256 / n;
    for (int y = 0; y < n; ++y)
        EXPECT_EQ(table[reflected].At(0, y), table[src].At((y * s) >> 8, 0));
}

TEST_F(TexturedQuadTest, TrapezoidGolden)
{
    // A 2 x 2 source onto a trapezoid 4 wide at the top and 2 at the bottom:
    // the slanted right edge moves one column in per row, and the last
    // source row and column are reached nowhere (one step short).
    const int16_t src = table.Make(2, 2, {1, 2, 3, 4});
    // The top row's column step is 1 * 256 / 4 = 64, so column 3 samples 192 >> 8 = 0. Row 1
    // samples source row 128 >> 8 = 0, hence only the value 1 appears.
    const int16_t made = MapSpriteToQuad(src, CPoint16(0, 0), CPoint16(4, 0), CPoint16(2, 2), CPoint16(0, 2));
    ASSERT_NE(made, 0);
    EXPECT_EQ(table.Pixels(made), (Pixels{1, 1, 1, 1,  //
                                          1, 1, 1, 0}));
}

TEST_F(TexturedQuadTest, CornersAnywhereKeepTheFirstCornersPlace)
{
    const int16_t src = table.MakePattern(6, 4);
    const int16_t at0 = MapSpriteToQuad(src, CPoint16(0, 2), CPoint16(8, 0), CPoint16(10, 6), CPoint16(1, 7));
    // The same corners shifted by (-30, -20). The origin is the first corner less the box's top
    // left: -30 - (-30) = 0 and -18 - (-20) = 2.
    const int16_t moved =
        MapSpriteToQuad(src, CPoint16(-30, -18), CPoint16(-22, -20), CPoint16(-20, -14), CPoint16(-29, -13));
    EXPECT_EQ(table.Pixels(at0), table.Pixels(moved));
    EXPECT_EQ(table[moved].width, 10);
    EXPECT_EQ(table[moved].height, 7);
    EXPECT_EQ(table[moved].originX, 0);
    EXPECT_EQ(table[moved].originY, 2);
}

TEST_F(TexturedQuadTest, DegeneratePolygonsWriteNothing)
{
    const int16_t src = table.MakePattern(4, 4);
    const int16_t dst = table.Make(8, 8, Pixels(64, 0));
    const SPixelBlock s{table[src].Bits(), table[src].rowBytes, 4, 4};
    const SPixelBlock d{table[dst].Bits(), table[dst].rowBytes, 8, 8};
    // Source corners name the last pixel itself, 3 in a block of 4, while destination edges are
    // exclusive.
    const CPoint16 sp[4] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}};
    // All four corners share y = 3, so no row is covered; the call still returns true.
    const CPoint16 flat[4] = {{0, 3}, {5, 3}, {7, 3}, {2, 3}};
    EXPECT_TRUE(DrawTexturedPolygon(s, d, sp, flat, 4));
    EXPECT_EQ(table.Pixels(dst), Pixels(64, 0));
    // A triangle's apex row: both edges meet at one column.
    const CPoint16 triangle[3] = {{4, 0}, {8, 8}, {0, 8}};
    EXPECT_TRUE(DrawTexturedPolygon(s, d, sp, triangle, 3));
    const Pixels after = table.Pixels(dst);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(after[x], 0) << "apex row, column " << x;
    // Guards against passing by drawing nothing: at row 7 the left edge is near x = 0.5, so column
    // 1 is inside.
    EXPECT_NE(after[7 * 8 + 1], 0);
    // Fewer than three points is reported as failure, unlike a flat polygon.
    EXPECT_FALSE(DrawTexturedPolygon(s, d, sp, triangle, 2));
}

TEST_F(TexturedQuadTest, QuadsBeyondTheEdgeTablesAreRefused)
{
    const int16_t src = table.MakePattern(4, 4);
    const int before = table.created;
    EXPECT_EQ(MapSpriteToQuad(src, CPoint16(0, 0), CPoint16(10, 0), CPoint16(10, 641), CPoint16(0, 641)), 0);
    EXPECT_EQ(MapSpriteToQuad(src, CPoint16(0, 0), CPoint16(641, 0), CPoint16(641, 10), CPoint16(0, 10)), 0);
    // The width is 65535, which does not fit in 16 bits; cut to int16_t it would be -1 and slip
    // under an upper limit.
    EXPECT_EQ(MapSpriteToQuad(src, CPoint16(-32768, 0), CPoint16(32767, 0), CPoint16(0, 5), CPoint16(0, 5)), 0);
    // Refusal has to come before the destination sprite is made, or the count would have grown.
    EXPECT_EQ(table.created, before);
    // Exactly 640 rows is still accepted, and the last of them, row 639, must be filled.
    const int16_t tallest = MapSpriteToQuad(src, CPoint16(0, 0), CPoint16(2, 0), CPoint16(2, 640), CPoint16(0, 640));
    ASSERT_NE(tallest, 0);
    EXPECT_NE(table[tallest].At(0, 639), 0);
}

TEST_F(TexturedQuadTest, FailuresGiveZeroOrABlankSprite)
{
    const int16_t src = table.MakePattern(4, 4);
    table.refuse = true;
    EXPECT_EQ(MapSpriteToQuad(src, CPoint16(0, 0), CPoint16(4, 0), CPoint16(4, 4), CPoint16(0, 4)), 0);
    table.refuse = false;
    // An unknown source id still yields a sprite of the quad's size, 4 x 4, with all 16 pixels 0;
    // only a failed creation gives 0.
    const int16_t blank = MapSpriteToQuad(777, CPoint16(0, 0), CPoint16(4, 0), CPoint16(4, 4), CPoint16(0, 4));
    ASSERT_NE(blank, 0);
    EXPECT_EQ(table.Pixels(blank), Pixels(16, 0));
}

TEST_F(TexturedQuadTest, PointsOutsideEitherBlockAreCut)
{
    displaytest::FaultCounter faults;
    // The padding gets a value of its own, 0xEE, so that a write past a row's end shows up.
    const int16_t src = table.MakePattern(5, 5, 0xEE);
    const SPixelBlock s{table[src].Bits(), table[src].rowBytes, 5, 5};
    struct Case {
        const char* name;
        CPoint16 dst[4];
        CPoint16 from[4];
    };
    const CPoint16 inside[4] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    const Case cases[] = {
        {"left", {{-6, 1}, {4, 1}, {4, 5}, {-6, 5}}, {}},
        {"top", {{1, -9}, {5, -9}, {5, 4}, {1, 4}}, {}},
        {"right", {{3, 0}, {40, 0}, {40, 5}, {3, 5}}, {}},
        {"bottom", {{0, 2}, {6, 2}, {6, 700}, {0, 700}}, {}},
        {"everywhere", {{-900, -900}, {900, -900}, {900, 900}, {-900, 900}}, {}},
        {"source", {{0, 0}, {6, 0}, {6, 6}, {0, 6}}, {{-50, -50}, {90, -50}, {90, 90}, {-50, 90}}},
    };
    for (const Case& c : cases) {
        const int16_t dst = table.Make(6, 6, Pixels(36, 0), 0xEE);
        const SPixelBlock d{table[dst].Bits(), table[dst].rowBytes, 6, 6};
        // Cases with an empty source list have zeroed corners, so a nonzero second x marks the one
        // case that brings its own.
        const bool ownSource = c.from[1].x != 0;
        EXPECT_TRUE(DrawTexturedPolygon(s, d, ownSource ? c.from : inside, c.dst, 4)) << c.name;
        // Rows are 6 pixels wide, so columns 6 and 7 are padding that clipping must leave at 0xEE.
        for (int y = 0; y < 6; ++y)
            for (int x = 6; x < 8; ++x)
                ASSERT_EQ(table[dst].At(x, y), 0xEE) << c.name << " wrote padding";
        table.DeleteSprite(dst);
    }
    // Reports are expected only in builds with caller checks on; the clipping itself is tested in
    // either build.
    if (display::kCallerChecks) {
        EXPECT_GT(displaytest::FaultCounter::Reports(), 0);
    }
}

} // namespace
