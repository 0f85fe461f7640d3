// SPDX-License-Identifier: GPL-3.0-or-later
// The thick-line rasterisers: the double-step centre line against the ideal
// line in every direction, golden cross-sections and brush squares, the
// clip inset, clamped widths, strokes of no length, and clipping to the
// sprite whatever the clip rectangle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include "DisplayFixture.h"
#include "Engine/Display/ThickLine.h"
#include "FakeSpriteTable.h"

using displaytest::FakeSpriteTable;

namespace {

using Pixels = std::vector<uint8_t>;

// What the callbacks saw, for the test that is running.
struct Seen {
    std::vector<std::pair<int32_t, int32_t>> points; // (x, y) of each brush call
    // Filled by both callbacks, one entry per call in call order.
    std::vector<int16_t> swapped;
    int sections = 0;
    // Overwritten by each cross-section, so after a stroke it holds the values handed to the last
    // one.
    SThickLineValues line;
    // -1 marks a width callback that has not run since the last reset; the slope below starts the
    // same way.
    int16_t widthAsked = -1;
    float slope = -1.0f;
};
// The drawing callbacks take no context argument, so they report through this global. Tests that
// draw more than once must clear what they count in between.
Seen gSeen;
int16_t gWidth = 3;

// Answers gWidth whatever it is asked, so a test picks the stroke's width by setting gWidth before
// drawing, and can check afterwards which type and slope were passed in.
int16_t FixedWidth(int16_t type, float slope)
{
    gSeen.widthAsked = type;
    gSeen.slope = slope;
    return gWidth;
}

// Shade i for the i-th pixel across.
void IndexShade(int16_t, int16_t, int16_t xA, int16_t yA, int16_t dy, int16_t minusDx, int32_t constant,
                int32_t lengthSquared, int16_t count, int16_t* shades, int16_t swapped)
{
    // Counts the cross-sections that got as far as being shaded; one skipped by the clip test
    // never arrives here.
    ++gSeen.sections;
    gSeen.swapped.push_back(swapped);
    gSeen.line = SThickLineValues{xA, yA, dy, minusDx, constant, lengthSquared};
    for (int16_t i = 0; i < count; ++i)
        shades[i] = i;
}

// Records each centre point in sprite coordinates; draws nothing.
void RecordBrush(int32_t, int32_t, const SPixelBlock&, ptrdiff_t, int16_t width, const int16_t*, int32_t major,
                 int32_t minor, int16_t, int16_t, const CRect16&, int16_t swapped)
{
    // The brush receives the first pixel across, already moved back by half the width. Adding
    // width / 2 restores the centre: for width 2 and a centre at 2, minor is 1 and 1 + 1 gives 2
    // again.
    const int32_t centre = minor + width / 2;
    // With swapped axes the major coordinate is y, so the pair is turned round to stay (x, y).
    gSeen.points.emplace_back(swapped ? centre : major, swapped ? major : centre);
    gSeen.swapped.push_back(swapped);
}

class ThickLineTest : public ::testing::Test {
protected:
    // The globals outlive a test, so each one starts from empty records and width 3, whatever the
    // previous test left in gWidth.
    void SetUp() override
    {
        gSeen = Seen{};
        gWidth = 3;
    }
    // Runs after every test of the fixture, so each drawing test also checks for writes outside
    // the pixels and for pixel access that was not given back.
    void TearDown() override
    {
        EXPECT_TRUE(table.AllGuardsIntact());
        EXPECT_TRUE(table.AllReleased());
    }
    // Starts at 0, so any other value in the sprite was painted. The 0xEE fills the bytes that are
    // not pixels, which lets a test tell a write to the row padding.
    int16_t Blank(int w, int h) { return table.Make(w, h, Pixels(static_cast<size_t>(w) * h, 0), 0xEE); }
    // A clip whose drawing part is exactly the sprite.
    static CRect16 Around(int w, int h) { return CRect16(-9, -9, w + 9, h + 9); }

    FakeSpriteTable table;
};

TEST(ThickLineHelpersTest, SmallFunctions)
{
    // The sign is that of the first value less the second: 2 against 5 gives -1. Equal values give
    // a span of 0 with sign 1, not 0.
    int16_t sign = 0;
    EXPECT_EQ(StepSignAndSpan(2, 5, &sign), 3);
    EXPECT_EQ(sign, -1);
    EXPECT_EQ(StepSignAndSpan(5, 2, &sign), 3);
    EXPECT_EQ(sign, 1);
    EXPECT_EQ(StepSignAndSpan(4, 4, &sign), 0);
    EXPECT_EQ(sign, 1);
    // The slope decides from 0.7 upwards: 3 stays 3 at 0.69 and becomes 4 at 0.7. Type 7 also
    // gives 4, so the result is a fixed code and not the type plus one.
    EXPECT_EQ(ThickLineWidthCode(3, 0.69f), 3);
    EXPECT_EQ(ThickLineWidthCode(3, 0.7f), 4);
    EXPECT_EQ(ThickLineWidthCode(7, 1e6f), 4);
    EXPECT_EQ(AbsShort(-7), 7);
    EXPECT_EQ(AbsShort(7), 7);
    // 32768 does not fit in 16 bits, so the most negative value is held to 32767.
    EXPECT_EQ(AbsShort(-32768), 32767);
    int16_t table[15];
    // Only the middle pair is 0: entries 3 and 4 of 8. The rest carry the colour passed in.
    FillShadeTableBright(8, table, 5);
    EXPECT_EQ(std::vector<int16_t>(table, table + 8), (std::vector<int16_t>{5, 5, 5, 0, 0, 5, 5, 5}));
    // Takes no colour: the middle pair, entries 2 and 3 of 6, is 10 and the entries on either side
    // are 25.
    FillShadeTableDim(6, table);
    EXPECT_EQ(std::vector<int16_t>(table, table + 6), (std::vector<int16_t>{25, 25, 10, 10, 25, 25}));
}

TEST_F(ThickLineTest, CentreLineFollowsTheIdealLineInEveryDirection)
{
    // One point per step of the main axis from end to end, each the ideal
    // line's nearest pixel (a tie either way).
    const int16_t sprite = Blank(4, 4);
    // 75 by 75 strokes cover every octant, both axes, the exact diagonals and the stroke of no
    // length.
    for (int dx = -37; dx <= 37; ++dx)
        for (int dy = -37; dy <= 37; ++dy) {
            // SetUp runs once for the whole test, so the points of the previous stroke have to be
            // dropped here.
            gSeen.points.clear();
            const CPoint16 a(100, 200);
            const CPoint16 b(100 + dx, 200 + dy);
            // The points lie far outside the 4 by 4 sprite and its clip, yet the count below
            // expects every one: the centre line is not cut short, and clipping is left to the
            // brush callback.
            DrawThickLineBrush(RecordBrush, a, b, CPoint16(0, 0), sprite, 1, 1, 1, CRect16(0, 0, 4, 4));
            const int major = std::max(std::abs(dx), std::abs(dy));
            // Both ends count, so dx = -37 with dy = 5 must give 38 points.
            ASSERT_EQ(gSeen.points.size(), static_cast<size_t>(major + 1)) << dx << "," << dy;
            std::map<int, int> byMajor;
            for (auto [x, y] : gSeen.points) {
                // An exact diagonal is not steep: x stays the main axis when both spans are equal.
                const bool steep = std::abs(dy) > std::abs(dx);
                const int along = steep ? y : x;
                const int across = steep ? x : y;
                // emplace fails on a place already taken. Together with the count above, this
                // rules out a doubled point where the two halves of the stroke meet.
                ASSERT_TRUE(byMajor.emplace(along, across).second) << dx << "," << dy << ": twice at " << along;
                // With no length, the division below would be 0 / 0.
                if (major == 0)
                    continue;
                // The ideal line at this place of the main axis.
                const double t = steep ? double(y - a.y) / dy : double(x - a.x) / dx;
                const double ideal = steep ? a.x + t * dx : a.y + t * dy;
                // Half a pixel allows either side of a tie. For dx = 4 and dy = 1, x = 102 gives t
                // = 0.5 and an ideal y of 200.5, so 200 and 201 both pass. The 1e-9 only absorbs
                // rounding in the doubles.
                ASSERT_LE(std::fabs(across - ideal), 0.5 + 1e-9)
                    << dx << "," << dy << " at " << x << "," << y << " ideal " << ideal;
            }
            // The far end must be among the points, looked up by its main-axis coordinate; a
            // stroke of no length has only its start.
            EXPECT_EQ(byMajor.count(dx == 0 && dy == 0 ? a.x : (std::abs(dy) > std::abs(dx) ? b.y : b.x)), 1u);
        }
}

TEST_F(ThickLineTest, HorizontalShadedStrokeGolden)
{
    // (0, 5) to (9, 5), width 3: ten centre points (both ends, two loops of
    // four), each a cross-section from y = 4 to 6 of shades 0, 1, 2.
    const int16_t sprite = Blank(12, 9);
    const int16_t used =
        DrawThickLineShaded(IndexShade, FixedWidth, CPoint16(0, 0), CPoint16(0, 5), CPoint16(9, 5), sprite, 2, nullptr,
                            Around(12, 9));
    EXPECT_EQ(used, 3);
    // The width callback is asked for 4 although the stroke was drawn with 2, so it receives a
    // derived code and not the caller's value.
    EXPECT_EQ(gSeen.widthAsked, 4);
    EXPECT_FLOAT_EQ(gSeen.slope, 0.0f);
    EXPECT_EQ(gSeen.sections, 10);
    // Six palette entries per value starting at 26: 2 gives base 38, so the three shades land as
    // 38, 39 and 40.
    const uint8_t base = 2 * 6 + 26;
    Pixels expected(12 * 9, 0);
    for (int x = 0; x <= 9; ++x)
        for (int i = 0; i < 3; ++i)
            expected[static_cast<size_t>((4 + i) * 12 + x)] = static_cast<uint8_t>(base + i);
    // Comparing the whole sprite also shows that columns 10 and 11 and the rows outside 4 to 6
    // stay 0.
    EXPECT_EQ(table.Pixels(sprite), expected);
    // The line's equation: the first end lies on it.
    const SThickLineValues& l = gSeen.line;
    EXPECT_EQ(l.xA, 0);
    EXPECT_EQ(l.yA, 5);
    // A point (x, y) is on the line when dy * x + minusDx * y + lineConstant is 0. A shading
    // callback can therefore get a pixel's distance from this sum and lengthSquared.
    EXPECT_EQ(l.dy * l.xA + l.minusDx * l.yA + l.lineConstant, 0);
    // 9 across and 0 down: 9 * 9 + 0 * 0.
    EXPECT_EQ(l.lengthSquared, 81);
}

TEST_F(ThickLineTest, SteepStrokeHasHorizontalCrossSections)
{
    // From (6, 1) to (4, 8) with the origin at (2, 1): swapped axes, each
    // cross-section a row of three pixels starting one left of the centre.
    const int16_t sprite = Blank(8, 10);
    int16_t width = 0;
    // The origin is subtracted first, so the ends become (4, 0) and (2, 7) in the sprite.
    DrawThickLineShaded(IndexShade, FixedWidth, CPoint16(2, 1), CPoint16(6, 1), CPoint16(4, 8), sprite, 0, &width,
                        Around(8, 10));
    EXPECT_EQ(width, 3);
    ASSERT_EQ(gSeen.sections, 8);
    for (int16_t s : gSeen.swapped)
        EXPECT_EQ(s, 1);
    // The slope is the minor span over the major one, 2 over 7 here, so a steep stroke also
    // reports a value of at most 1.
    EXPECT_FLOAT_EQ(gSeen.slope, 2.0f / 7.0f);
    const Pixels got = table.Pixels(sprite);
    for (int y = 0; y < 10; ++y) {
        int first = -1, count = 0;
        for (int x = 0; x < 8; ++x)
            if (got[static_cast<size_t>(y * 8 + x)]) {
                if (first < 0)
                    first = x;
                // The base is 26 here, so a row reads 26, 27, 28 from its leftmost painted pixel.
                // Because the base is above 0, even shade 0 counts as painted.
                EXPECT_EQ(got[static_cast<size_t>(y * 8 + x)], 26 + (x - first)) << y;
                ++count;
            }
        // Rows 0 to 7 hold one section each; rows 8 and 9 lie past the end.
        EXPECT_EQ(count, y < 8 ? 3 : 0) << "row " << y;
    }
    EXPECT_EQ(got[0 * 8 + 3], 26); // the first end (4, 0), less half the width
    EXPECT_EQ(got[7 * 8 + 1], 26); // the last (2, 7)
}

TEST_F(ThickLineTest, DiagonalBrushGolden)
{
    // Squares of 2 at (2,2) .. (6,6), each placed half a width above.
    const int16_t sprite = Blank(9, 8);
    // Less the origin, the ends are (2, 2) and (6, 6). Only y is moved back by half the width, so
    // the first square covers columns 2 and 3 and rows 1 and 2.
    DrawThickLineBrush(FillBrushSquare, CPoint16(12, 12), CPoint16(16, 16), CPoint16(10, 10), sprite, 7, 2, 1,
                       CRect16(0, 0, 9, 8));
    EXPECT_EQ(table.Pixels(sprite), (Pixels{0, 0, 0, 0, 0, 0, 0, 0, 0,  //
                                            0, 0, 7, 7, 0, 0, 0, 0, 0,  //
                                            0, 0, 7, 7, 7, 0, 0, 0, 0,  //
                                            0, 0, 0, 7, 7, 7, 0, 0, 0,  //
                                            0, 0, 0, 0, 7, 7, 7, 0, 0,  //
                                            0, 0, 0, 0, 0, 7, 7, 7, 0,  //
                                            0, 0, 0, 0, 0, 0, 7, 7, 0,  //
                                            0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ThickLineTest, NothingIsWrittenNearTheClipEdge)
{
    const int16_t sprite = Blank(40, 30);
    // The clip (0, 0, 40, 30) draws only in (9, 9, 31, 21).
    DrawThickLineShaded(IndexShade, FixedWidth, CPoint16(0, 0), CPoint16(0, 15), CPoint16(39, 15), sprite, 0,
                        nullptr, CRect16(0, 0, 40, 30));
    const Pixels got = table.Pixels(sprite);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            // Right and bottom are exclusive, so column 31 stays empty. The stroke's rows 14 to 16
            // fit inside 9 to 21 and are not cut.
            const bool inside = x >= 9 && x < 31 && y >= 14 && y <= 16;
            ASSERT_EQ(got[static_cast<size_t>(y * 40 + x)] != 0, inside) << x << "," << y;
        }
    // A cross-section whose first pixel is outside the clip is skipped
    // whole: its shades are not even asked for. The clip's own edges count
    // as inside for that test.
    gSeen = Seen{};
    const int16_t edge = Blank(40, 30);
    // The section at y = 10 starts at y = 9, one above the clip's top of 10, so each one is
    // dropped.
    DrawThickLineShaded(IndexShade, FixedWidth, CPoint16(0, 0), CPoint16(0, 10), CPoint16(39, 10), edge, 0, nullptr,
                        CRect16(-9, 10, 49, 39));
    EXPECT_EQ(gSeen.sections, 0);
    EXPECT_EQ(table.Pixels(edge), Pixels(40 * 30, 0));
    gSeen = Seen{};
    DrawThickLineShaded(IndexShade, FixedWidth, CPoint16(0, 0), CPoint16(0, 11), CPoint16(60, 11), edge, 0, nullptr,
                        CRect16(-9, 10, 49, 39));
    // The sprite is only 40 wide, so the test is made against the clip and not the sprite.
    // Starting at y = 10, exactly on the top edge, is enough for the shades to be asked for.
    EXPECT_EQ(gSeen.sections, 50); // x = 0 to 49, the right edge included
}

TEST_F(ThickLineTest, WidthsAreHeldToTheTables)
{
    struct Case {
        int16_t asked;
        int16_t used;
    };
    // Shaded strokes hold at most 10 pixels across, and a negative width becomes 0, which draws
    // nothing.
    for (const Case& c : {Case{50, 10}, Case{10, 10}, Case{-4, 0}, Case{0, 0}}) {
        gWidth = c.asked;
        gSeen = Seen{};
        const int16_t sprite = Blank(30, 30);
        // Starts at a value no case expects, so a width that was never stored would show.
        int16_t width = -1;
        EXPECT_EQ(DrawThickLineShaded(IndexShade, FixedWidth, CPoint16(0, 0), CPoint16(5, 15), CPoint16(25, 15),
                                      sprite, 0, &width, Around(30, 30)),
                  c.used);
        EXPECT_EQ(width, c.used);
        const Pixels got = table.Pixels(sprite);
        int column = 0;
        // The stroke is horizontal from x = 5 to 25, so column 10 cuts one section and its painted
        // pixels give the width.
        for (int y = 0; y < 30; ++y)
            column += got[static_cast<size_t>(y * 30 + 10)] != 0;
        EXPECT_EQ(column, c.used) << "asked " << c.asked;
        table.DeleteSprite(sprite);
    }
    const int16_t brush = Blank(40, 40);
    // A stroke of no length leaves a single square, so the painted area shows the width used: 90
    // is held to 15. The 40 by 40 sprite holds the whole square, and no clip edge reduces the
    // count.
    DrawThickLineBrush(FillBrushSquare, CPoint16(10, 20), CPoint16(10, 20), CPoint16(0, 0), brush, 3, 90, 1,
                       CRect16(0, 0, 40, 40));
    int painted = 0;
    for (uint8_t v : table.Pixels(brush))
        painted += v != 0;
    EXPECT_EQ(painted, 15 * 15);
}

TEST_F(ThickLineTest, StrokesOfNoLengthDrawOneSection)
{
    const int16_t sprite = Blank(10, 10);
    DrawThickLineShaded(IndexShade, FixedWidth, CPoint16(0, 0), CPoint16(4, 4), CPoint16(4, 4), sprite, 0, nullptr,
                        Around(10, 10));
    EXPECT_EQ(gSeen.sections, 1);
    // A shading callback can be handed 0 here, so it must not divide by lengthSquared unchecked.
    EXPECT_EQ(gSeen.line.lengthSquared, 0);
    int painted = 0;
    for (uint8_t v : table.Pixels(sprite))
        painted += v != 0;
    EXPECT_EQ(painted, 3);
    gSeen.points.clear();
    DrawThickLineBrush(RecordBrush, CPoint16(4, 4), CPoint16(4, 4), CPoint16(0, 0), sprite, 1, 2, 1,
                       CRect16(0, 0, 10, 10));
    EXPECT_EQ(gSeen.points.size(), 1u);
}

TEST_F(ThickLineTest, StrokesStayInTheSpriteWhateverTheClip)
{
    // Lives for the whole test and collects the reports that are checked at the end.
    displaytest::FaultCounter faults;
    struct Case {
        const char* name;
        CPoint16 a, b;
        CRect16 clip;
    };
    const Case cases[] = {
        {"through", {-50, 7}, {60, 9}, {-100, -100, 100, 100}},
        {"steep", {5, -40}, {8, 50}, {-100, -100, 100, 100}},
        {"corner", {-5, -5}, {3, 3}, {-32768, -32768, 32767, 32767}},
        {"far", {-32768, -32768}, {32767, 32767}, {-32768, -32768, 32767, 32767}},
        {"right edge", {10, 0}, {10, 11}, {-9, -9, 40, 40}},
    };
    for (const Case& c : cases) {
        // 10 is the widest shaded stroke and 15, used below, the widest brush, so each case
        // reaches as far past the edges as it can.
        gWidth = 10;
        const int16_t shaded = Blank(11, 12); // rows of 12: one byte of padding
        DrawThickLineShaded(IndexShade, FixedWidth, CPoint16(0, 0), c.a, c.b, shaded, 3, nullptr, c.clip);
        const int16_t square = Blank(11, 12);
        DrawThickLineBrush(FillBrushSquare, c.a, c.b, CPoint16(0, 0), square, 5, 15, 1, c.clip);
        for (int16_t id : {shaded, square}) {
            for (int y = 0; y < 12; ++y)
                ASSERT_EQ(table[id].At(11, y), 0xEE) << c.name << " wrote padding";
            table.DeleteSprite(id);
        }
    }
    // Only builds with the caller checks report such strokes; without them the test rests on the
    // memory checks alone.
    if (display::kCallerChecks) {
        EXPECT_GT(displaytest::FaultCounter::Reports(), 0);
    }
}

TEST_F(ThickLineTest, BrushStylesChooseWidthAndColours)
{
    struct Seen16 {
        int16_t width = 0, dashA = 0, dashB = 0;
        std::vector<int16_t> colours;
    };
    // Static, so the lambda below can use it without a capture; a lambda that captures does not
    // convert to a plain function pointer.
    static Seen16 seen;
    // The callback takes dashB before dashA.
    auto record = [](int32_t, int32_t, const SPixelBlock&, ptrdiff_t, int16_t width, const int16_t* colours, int32_t,
                     int32_t, int16_t dashB, int16_t dashA, const CRect16&, int16_t) {
        seen.width = width;
        seen.dashA = dashA;
        seen.dashB = dashB;
        // Copies the full table of kBrushColourEntries, however narrow the brush, so unused
        // entries can be checked too.
        seen.colours.assign(colours, colours + kBrushColourEntries);
    };
    const int16_t sprite = Blank(20, 20);
    auto draw = [&](int16_t style, CPoint16 b) {
        seen = Seen16{};
        DrawThickLineBrush(record, CPoint16(0, 0), b, CPoint16(0, 0), sprite, 40, 5, style, CRect16(0, 0, 20, 20));
    };
    draw(1, CPoint16(10, 0));
    EXPECT_EQ(seen.width, 5);
    // Style 1 puts the colour in the first entry only; style 3 further down fills all 15 with it.
    EXPECT_EQ(seen.colours[0], 40);
    EXPECT_EQ(seen.colours[1], 0);
    // 15 / sqrt 2 is about 10.6, cut to 10.
    draw(2, CPoint16(10, 10)); // slope 1: 15 / sqrt 2
    EXPECT_EQ(seen.dashA, 10);
    EXPECT_EQ(seen.dashB, 4);
    // Slope 0.6 is under the 0.7 limit and gives width 3; the next stroke, at 0.8, is over it and
    // gives 4. The width of 5 passed in is not used by either style.
    draw(3, CPoint16(10, 6));
    EXPECT_EQ(seen.width, 3);
    EXPECT_EQ(seen.colours, std::vector<int16_t>(15, 40));
    draw(7, CPoint16(10, 8));
    EXPECT_EQ(seen.width, 4);
    // The ends of the table hold 25 and the middle entry 10, the same values as FillShadeTableDim,
    // and the colour 40 is ignored.
    EXPECT_EQ(seen.colours[0], 25);
    EXPECT_EQ(seen.colours[7], 10);
    // Style 9 keeps the width passed in, but every colour is 0.
    draw(9, CPoint16(10, 8));
    EXPECT_EQ(seen.width, 5);
    EXPECT_EQ(seen.colours, std::vector<int16_t>(15, 0));
}

} // namespace
