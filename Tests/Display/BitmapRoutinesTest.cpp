// SPDX-License-Identifier: GPL-3.0-or-later
// The application's bitmap routines on a fake sprite table: golden pixel
// arrays for the drawing calls, clipping at every edge, comparisons, and
// dissolves run on the stepped clock.
#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <set>
#include <vector>

#include "DisplayFixture.h"
#include "Engine/Display/BitmapRoutines.h"
#include "FakeSpriteTable.h"
#include "Platform/Clock.h"

using displaytest::FakeSpriteTable;

namespace {

using Pixels = std::vector<uint8_t>;

class BitmapRoutinesTest : public ::testing::Test {
protected:
    // Runs after each test body, so every test of this fixture also asserts both conditions, even
    // one that only makes calls and compares no pixels.
    void TearDown() override
    {
        EXPECT_TRUE(table.AllGuardsIntact());
        EXPECT_TRUE(table.AllReleased());
    }
    // Casting w first makes the whole product a size_t. Every pixel starts at 0, so any non-zero
    // value found later was drawn.
    int16_t Blank(int w, int h) { return table.Make(w, h, Pixels(static_cast<size_t>(w) * h, 0)); }

    FakeSpriteTable table;
};

TEST(ColorToPaletteIndexTest, MapsIntoTheProgramsEntriesOnly)
{
    struct Case {
        int16_t colour;
        int16_t index;
    };
    // The expected values fit one rule: take the low byte, limit it to 235, add 10. So 257 has low
    // byte 1 and gives 11, -1 has low byte 255 and gives 245, and -256 has low byte 0 and gives
    // 10. Colour 0 is the exception and stays 0.
    const Case cases[] = {{0, 0},     {1, 11},    {235, 245}, {256, 10},  {257, 11},
                          {236, 245}, {255, 245}, {511, 245}, {-1, 245},  {-256, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(ColorToPaletteIndex(c.colour), c.index) << "colour " << c.colour;
    // The counter is an int because an int16_t could never pass 32767 and end the loop. Zero is
    // left out of the range check since it maps to 0, below the range.
    for (int c = -32768; c <= 32767; ++c) {
        const int index = ColorToPaletteIndex(static_cast<int16_t>(c));
        if (c != 0) {
            EXPECT_TRUE(index >= 10 && index <= 245) << "colour " << c;
        }
    }
}

TEST_F(BitmapRoutinesTest, FillsTheWholeBufferOrARectangle)
{
    const int16_t id = Blank(5, 3); // rows of 8 bytes
    // The last argument asks for the colour to be mapped: 3 becomes 13.
    FillBitmap(id, 3, 1);
    // Goes through the raw buffer rather than the pixels, so the three padding bytes of each row
    // must be filled as well. The rectangle calls, by contrast, must leave padding alone.
    for (size_t i = 0; i < table[id].ByteSize(); ++i)
        ASSERT_EQ(table[id].Bits()[i], 13) << "byte " << i;

    const int16_t r = Blank(6, 4);
    // Right and bottom are exclusive: columns 1 to 3 and rows 1 to 2 are filled. With the flag 0
    // the value 200 is stored unmapped.
    FillBitmapRect(r, CRect16(1, 1, 4, 3), 200, 0);
    EXPECT_EQ(table.Pixels(r), (Pixels{0, 0,   0,   0,   0, 0,  //
                                       0, 200, 200, 200, 0, 0,  //
                                       0, 200, 200, 200, 0, 0,  //
                                       0, 0,   0,   0,   0, 0}));
}

TEST_F(BitmapRoutinesTest, FramesAlongTheInsideOfTheRectangle)
{
    const int16_t id = Blank(6, 5);
    // The right and bottom lines fall on column 4 and row 4, one inside the exclusive edges at 5.
    FrameBitmapRect(id, CRect16(1, 1, 5, 5), 7, 0);
    EXPECT_EQ(table.Pixels(id), (Pixels{0, 0, 0, 0, 0, 0,  //
                                        0, 7, 7, 7, 7, 0,  //
                                        0, 7, 0, 0, 7, 0,  //
                                        0, 7, 0, 0, 7, 0,  //
                                        0, 7, 7, 7, 7, 0}));

    // In a one-pixel rectangle all four sides are the same pixel; in the one-row case below, top
    // and bottom coincide. Neither may draw outside or come out empty.
    const int16_t dot = Blank(3, 3);
    FrameBitmapRect(dot, CRect16(1, 1, 2, 2), 9, 0);
    EXPECT_EQ(table.Pixels(dot), (Pixels{0, 0, 0, 0, 9, 0, 0, 0, 0}));

    const int16_t row = Blank(4, 3);
    FrameBitmapRect(row, CRect16(0, 1, 4, 2), 9, 0);
    EXPECT_EQ(table.Pixels(row), (Pixels{0, 0, 0, 0, 9, 9, 9, 9, 0, 0, 0, 0}));
}

TEST_F(BitmapRoutinesTest, DashesTravelClockwiseWithThePhase)
{
    // Dash length 2, colours 1 (A) and 2 (B); the columns are drawn after
    // the rows, so they own the corners.
    struct Case {
        int32_t phase;
        Pixels expected;
    };
    // From phase 0 to 1 the top row without its corners goes from 2 2 1 1 to 1 2 2 1, one step
    // right, while the bottom goes from 1 2 2 1 to 2 2 1 1, one step left. The right column moves
    // down and the left one up. A and B together span four pixels, yet phase 2 must look like
    // phase 0, not like a shift by two.
    const Case cases[] = {
        {0, {1, 2, 2, 1, 1, 1,  //
             1, 0, 0, 0, 0, 2,  //
             2, 0, 0, 0, 0, 2,  //
             2, 1, 2, 2, 1, 1}},
        {1, {1, 1, 2, 2, 1, 1,  //
             2, 0, 0, 0, 0, 1,  //
             2, 0, 0, 0, 0, 2,  //
             1, 2, 2, 1, 1, 2}},
        {2, {1, 2, 2, 1, 1, 1,  //
             1, 0, 0, 0, 0, 2,  //
             2, 0, 0, 0, 0, 2,  //
             2, 1, 2, 2, 1, 1}}, // the phase repeats every dash length
    };
    for (const Case& c : cases) {
        const int16_t id = Blank(6, 4);
        DashFrameBitmapRect(id, CRect16(0, 0, 6, 4), 1, 2, 2, c.phase, 0);
        EXPECT_EQ(table.Pixels(id), c.expected) << "phase " << c.phase;
    }

    // Length 4, phase 0: the top edge opens with one pixel of A, the bottom
    // with four.
    const int16_t wide = Blank(12, 3);
    DashFrameBitmapRect(wide, CRect16(0, 0, 12, 3), 1, 2, 4, 0, 0);
    const Pixels all = table.Pixels(wide);
    // Offsets 1 to 10 are the top row without its corners, which belong to the columns. The bottom
    // row starts at 2 * 12 = 24, so its matching part is 25 to 34.
    EXPECT_EQ(Pixels(all.begin() + 1, all.begin() + 11), (Pixels{2, 2, 2, 2, 1, 1, 1, 1, 2, 2}));
    EXPECT_EQ(Pixels(all.begin() + 25, all.begin() + 35), (Pixels{1, 1, 1, 2, 2, 2, 2, 1, 1, 1}));

    // Logical colours are mapped with the flag.
    const int16_t mapped = Blank(3, 3);
    DashFrameBitmapRect(mapped, CRect16(0, 0, 3, 3), 1, 2, 1, 0, 1);
    EXPECT_EQ(table[mapped].At(0, 0), 11);
    EXPECT_EQ(table[mapped].At(1, 0), 12);
}

// The destination after a copy, worked out pixel by pixel.
Pixels ReferenceCopy(const Pixels& source, int sw, const CRect16& r, Pixels destination, int dw, CPoint16 p,
                     int mode, const uint8_t* table)
{
    // There is no clipping here: the caller must choose a block that lies inside both bitmaps.
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            uint8_t v = source[static_cast<size_t>(y * sw + x)];
            // Transparency is decided on the source value, before the table is applied. A table
            // that turns 0 into 255 still leaves the destination pixel as it was.
            if (mode == 1 && v == 0)
                continue;
            // r.top and r.left are subtracted so that the block's top left pixel lands exactly on
            // p.
            destination[static_cast<size_t>((p.y + y - r.top) * dw + p.x + x - r.left)] = table ? table[v] : v;
        }
    return destination;
}

TEST_F(BitmapRoutinesTest, CopiesOpaqueAndTransparentAtEveryAlignment)
{
    // Neither width is a multiple of four, so the rows of both bitmaps end in padding.
    const int sw = 23, sh = 6, dw = 29, dh = 7;
    // Scattered holes, and runs of holes and of pixels longer than a word.
    Pixels scattered(static_cast<size_t>(sw) * sh), runs(scattered.size());
    // The values stay within 1 to 200, so a zero occurs only where a hole is meant. The runs are
    // nine holes, then nine pixels; as 18 does not divide the width 23, they begin at another
    // column from row to row.
    for (size_t i = 0; i < scattered.size(); ++i) {
        scattered[i] = static_cast<uint8_t>(i % 5 == 0 ? 0 : 1 + i % 200);
        runs[i] = static_cast<uint8_t>((i / 9) % 2 == 0 ? 0 : 1 + i % 200);
    }
    uint8_t shift[256];
    for (int i = 0; i < 256; ++i)
        shift[i] = static_cast<uint8_t>(255 - i);
    auto check = [&](const Pixels& source, int mode, const uint8_t* tbl, int sx, int dx, int w) {
        const int16_t src = table.Make(sw, sh, source, 0xEE);
        const Pixels before(static_cast<size_t>(dw) * dh, 99);
        const int16_t dst = table.Make(dw, dh, before, 0xEE);
        // The block must stay clear of clipping, which ReferenceCopy does not know. At most the
        // source reaches column 3 + 20 = 23, exactly its width, and the destination 6 + 20 = 26 of
        // 29; rows 2 to 5 fit in 7.
        const CRect16 r(sx, 1, sx + w, 5);
        const CPoint16 p(dx + 3, 2);
        CopyBitmapRect(src, r, dst, p, static_cast<int16_t>(mode), tbl);
        EXPECT_EQ(table.Pixels(dst), ReferenceCopy(source, sw, r, before, dw, p, mode, tbl))
            << "mode " << mode << " table " << (tbl != nullptr) << " sx " << sx << " dx " << dx << " w " << w;
        EXPECT_EQ(table[dst].At(dw, 0), 0xEE) << "padding written";
        // The loops below call this 896 times, so both sprites are given back on each call instead
        // of piling up in the table.
        table.DeleteSprite(src);
        table.DeleteSprite(dst);
    };
    // Offsets 0 to 3 on both sides pair every source alignment with every destination alignment in
    // a four-byte word. The widths lie below, at and above one word. The casts give both entries
    // of the table list one type, which the list needs to compile.
    for (const Pixels& source : {scattered, runs})
        for (int mode = 0; mode <= 1; ++mode)
            for (const uint8_t* tbl : {static_cast<const uint8_t*>(nullptr), static_cast<const uint8_t*>(shift)})
                for (int sx = 0; sx < 4; ++sx)
                    for (int dx = 0; dx < 4; ++dx)
                        for (int w : {1, 3, 4, 5, 8, 17, 20})
                            check(source, mode, tbl, sx, dx, w);
}

TEST_F(BitmapRoutinesTest, TransparentCopyGoldenAndUnknownModes)
{
    const int16_t src = table.Make(3, 2, {5, 0, 6, 0, 7, 0});
    const int16_t dst = table.Make(4, 3, Pixels(12, 1));
    // The source rows 5 0 6 and 0 7 0 start at column 1, row 1. Their zeros leave the 1s of the
    // destination showing.
    CopyBitmapRect(src, CRect16(0, 0, 3, 2), dst, CPoint16(1, 1), kCopyTransparent, nullptr);
    EXPECT_EQ(table.Pixels(dst), (Pixels{1, 1, 1, 1,  //
                                         1, 5, 1, 6,  //
                                         1, 1, 7, 1}));
    const Pixels kept = table.Pixels(dst);
    // A mode other than the two known ones must write nothing. Both calls aim at (0, 0), where an
    // opaque or transparent copy would change pixels.
    CopyBitmapRect(src, CRect16(0, 0, 3, 2), dst, CPoint16(0, 0), 2, nullptr);
    CopyBitmapRect(src, CRect16(0, 0, 3, 2), dst, CPoint16(0, 0), -1, nullptr);
    EXPECT_EQ(table.Pixels(dst), kept);
}

TEST_F(BitmapRoutinesTest, CopyWithinOneBitmapReadsTheBlockBeforeWritingIt)
{
    const int16_t id = table.Make(6, 1, {1, 2, 3, 4, 5, 6});
    // Columns 0 to 3 go to columns 2 to 5. A plain ascending byte copy would read back its own
    // output and end with 1 2 1 2 1 2.
    CopyBitmapRect(id, CRect16(0, 0, 4, 1), id, CPoint16(2, 0), kCopyOpaque, nullptr);
    EXPECT_EQ(table.Pixels(id), (Pixels{1, 2, 1, 2, 3, 4}));
    // The same overlap between rows: copying row 0 down first would destroy row 1 before it is
    // read.
    const int16_t rows = table.Make(2, 3, {1, 2, 3, 4, 5, 6});
    CopyBitmapRect(rows, CRect16(0, 0, 2, 2), rows, CPoint16(0, 1), kCopyTransparent, nullptr);
    EXPECT_EQ(table.Pixels(rows), (Pixels{1, 2, 1, 2, 3, 4}));
}

// Rectangles reaching past each edge, and past all of them.
struct ClipCase {
    const char* name;
    CRect16 rect;
};
// The "far" rectangle spans the full 16-bit range, so its width of 65535 does not fit in an
// int16_t. The "reversed" one has its right and bottom before its left and top and must count as
// empty.
const ClipCase kClipCases[] = {
    {"left", CRect16(-3, 1, 3, 4)},    {"top", CRect16(1, -4, 4, 2)},       {"right", CRect16(4, 1, 12, 4)},
    {"bottom", CRect16(1, 3, 4, 9)},   {"all", CRect16(-5, -5, 20, 20)},    {"outside", CRect16(30, 30, 40, 40)},
    {"far", CRect16(-32768, -32768, 32767, 32767)}, {"reversed", CRect16(4, 4, 1, 1)},
};

TEST_F(BitmapRoutinesTest, DrawingIsClippedAtEveryEdge)
{
    const int w = 6, h = 5; // rows of 8: the padding shows a write past the width
    displaytest::FaultCounter faults;
    for (const ClipCase& c : kClipCases) {
        const SPixelRect inside = SPixelRect(c.rect).Clipped(SPixelRect(0, 0, w, h));
        // Any non-zero pixel counts as drawn, so callers need a zero background and non-zero
        // colours. A failed ASSERT leaves only this lambda, not the test.
        auto expectOnly = [&](int16_t id, const std::function<bool(int, int)>& drawn, const char* what) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(table[id].At(x, y) != 0, drawn(x, y)) << what << " " << c.name << " at " << x << "," << y;
            for (int y = 0; y < h; ++y)
                ASSERT_EQ(table[id].At(w, y), 0xEE) << what << " " << c.name << " wrote padding";
        };
        auto inRect = [&](int x, int y) {
            return x >= inside.left && x < inside.right && y >= inside.top && y < inside.bottom;
        };
        const SPixelRect r(c.rect);
        // Tests against the unclipped edges, because clipping must not create new ones. For
        // "left", from -3 to 3, the left line is off the bitmap and column 0 shows only the ends
        // of the top and bottom lines. For "all", nothing is drawn.
        auto onOutline = [&](int x, int y) {
            if (r.IsEmpty() || !(x >= r.left && x < r.right && y >= r.top && y < r.bottom))
                return false;
            return x == r.left || x == r.right - 1 || y == r.top || y == r.bottom - 1;
        };

        const int16_t fill = table.Make(w, h, Pixels(w * h, 0), 0xEE);
        FillBitmapRect(fill, c.rect, 4, 0);
        expectOnly(fill, inRect, "fill");

        const int16_t frame = table.Make(w, h, Pixels(w * h, 0), 0xEE);
        FrameBitmapRect(frame, c.rect, 4, 0);
        expectOnly(frame, onOutline, "frame");

        const int16_t dash = table.Make(w, h, Pixels(w * h, 0), 0xEE);
        // Both dash colours are non-zero, so this checks the shape of the outline and not the
        // order of the dashes.
        DashFrameBitmapRect(dash, c.rect, 4, 5, 2, 1, 0);
        expectOnly(dash, onOutline, "dash");

        // Copies: the rectangle off the source, and the point off the destination.
        const int16_t src = table.MakePattern(w, h, 0xEE);
        const int16_t into = table.Make(w, h, Pixels(w * h, 0), 0xEE);
        // The point equals the rectangle's own corner, so each surviving pixel must keep its
        // coordinates. With left at -3, cutting three columns off the source has to move the
        // destination start from -3 to 0 too, or the image would land shifted.
        CopyBitmapRect(src, c.rect, into, CPoint16(c.rect.left, c.rect.top), kCopyOpaque, nullptr);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(table[into].At(x, y), inRect(x, y) ? table[src].At(x, y) : 0) << "copy " << c.name;
        const int16_t whole = table.MakePattern(w, h, 0xEE);
        const int16_t moved = table.Make(w, h, Pixels(w * h, 0), 0xEE);
        // Here the whole source is valid and only the point takes it off the destination. Just the
        // padding is compared.
        CopyBitmapRect(whole, CRect16(0, 0, w, h), moved, CPoint16(c.rect.left, c.rect.top), kCopyTransparent,
                       nullptr);
        for (int y = 0; y < h; ++y)
            ASSERT_EQ(table[moved].At(w, y), 0xEE) << "copy to point " << c.name;

        for (int16_t id : {fill, frame, dash, src, into, whole, moved})
            table.DeleteSprite(id);
    }
    // A report is expected only in builds where the caller checks are on.
    if (display::kCallerChecks) {
        EXPECT_GT(displaytest::FaultCounter::Reports(), 0);
    }
}

TEST_F(BitmapRoutinesTest, ReadingCallsTreatOutsideAsClear)
{
    // The non-zero pixels are at (1, 1) and (3, 3).
    const int16_t a = table.Make(4, 4, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    for (const ClipCase& c : kClipCases) {
        CRect16 out;
        TrimBitmapRect(&out, a, c.rect);
        EXPECT_LE(out.top, out.bottom) << c.name;
        // The results of these two calls are dropped on purpose: they depend on the case, and the
        // calls only have to survive every rectangle.
        BitmapsOverlap(a, c.rect, a, CPoint16(c.rect.left + 1, int{c.rect.top}));
        BitmapMasksEqual(a, c.rect, CPoint16(2, 2));
    }
    // The one non-zero pixel meets itself only at the same place.
    EXPECT_TRUE(BitmapsOverlap(a, CRect16(1, 1, 2, 2), a, CPoint16(1, 1)));
    // Pixel (1, 1) is laid over (2, 1), which is zero. The point is the place where the
    // rectangle's corner lands, not a distance to move it.
    EXPECT_FALSE(BitmapsOverlap(a, CRect16(1, 1, 2, 2), a, CPoint16(2, 1)));
    EXPECT_TRUE(BitmapsOverlap(a, CRect16(0, 0, 4, 4), a, CPoint16(-2, -2))); // (3,3) over (1,1)
    EXPECT_FALSE(BitmapsOverlap(a, CRect16(0, 0, 4, 4), a, CPoint16(100, 100)));
}

TEST_F(BitmapRoutinesTest, TrimsToTheNonZeroPixels)
{
    Pixels p(10 * 10, 0);
    p[7 * 10 + 3] = 8;
    const int16_t id = table.Make(10, 10, p);
    CRect16 out;
    TrimBitmapRect(&out, id, kWholeBitmap);
    // The pixel is in column 3 of row 7, and the exclusive right and bottom are one more: 4 and 8.
    EXPECT_EQ(out, CRect16(3, 7, 4, 8));
    // Rows 0 to 6 stop just above the pixel. Finding nothing is reported as an empty rectangle, of
    // which only the zero height is relied on here.
    TrimBitmapRect(&out, id, CRect16(0, 0, 10, 7));
    EXPECT_EQ(out.top, out.bottom);
    p[2 * 10 + 8] = 1;
    const int16_t two = table.Make(10, 10, p);
    TrimBitmapRect(&out, two, kWholeBitmap);
    // The bounds cover both pixels, (3, 7) and (8, 2): the smaller column and row, 3 and 2, then
    // the larger ones plus one, 9 and 8.
    EXPECT_EQ(out, CRect16(3, 2, 9, 8));
}

TEST_F(BitmapRoutinesTest, EqualityCountsThePaddingBytes)
{
    const Pixels p{1, 2, 3, 4, 5, 6};
    const int16_t a = table.Make(3, 2, p, 0);
    const int16_t b = table.Make(3, 2, p, 0);
    const int16_t padded = table.Make(3, 2, p, 9);
    // The same six bytes in another shape, so matching pixel data alone is not enough.
    const int16_t other = table.Make(2, 3, p, 0);
    EXPECT_TRUE(BitmapsEqual(a, b));
    EXPECT_FALSE(BitmapsEqual(a, padded));
    EXPECT_FALSE(BitmapsEqual(a, other));
    EXPECT_FALSE(BitmapsEqual(a, 999));
    // Changes the last pixel from 6 to 0, which makes b differ from a in a visible pixel, with the
    // padding still equal.
    table[b].At(2, 1) = 0;
    EXPECT_FALSE(BitmapsEqual(a, b));
}

TEST_F(BitmapRoutinesTest, MasksCompareZeroAgainstNonZero)
{
    const int16_t id = table.Make(4, 2, {0, 5, 0, 7,  //
                                         3, 0, 0, 9});
    // 0 5 against 0 7: the values differ, but zeros and non-zeros fall in the same places. The
    // next call adds the second row, 3 0 against 0 9, and fails.
    EXPECT_TRUE(BitmapMasksEqual(id, CRect16(0, 0, 2, 1), CPoint16(2, 0)));
    EXPECT_FALSE(BitmapMasksEqual(id, CRect16(0, 0, 2, 2), CPoint16(2, 0)));
    // The point is an offset added to the rectangle, unlike in BitmapsOverlap. Pixel (1, 0), a 5,
    // is compared with (3, 0), a 7; taken as a position, the point would name (2, 0), which is 0,
    // and the masks would differ.
    EXPECT_TRUE(BitmapMasksEqual(id, CRect16(1, 0, 2, 1), CPoint16(2, 0)));
    EXPECT_FALSE(BitmapMasksEqual(id, CRect16(0, 0, 1, 2), CPoint16(1, 0)));
}

TEST_F(BitmapRoutinesTest, SizesAndAbsentBitmaps)
{
    const int16_t id = NewBitmap(5, 3, 1);
    ASSERT_GE(id, 0);
    EXPECT_TRUE(table[id].transparent);
    int16_t w = -1, h = -1;
    GetBitmapSize(id, &w, &h);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    CRect16 r;
    EXPECT_EQ(*GetBitmapRect(&r, id), CRect16(0, 0, 5, 3));
    // An absent id must overwrite the 5 and 3 left from the call above with zeros, not leave them
    // standing.
    GetBitmapSize(4242, &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    // Absent ids do nothing.
    FillBitmap(4242, 1, 0);
    FrameBitmapRect(4242, CRect16(0, 0, 2, 2), 1, 0);
    CopyBitmapRect(4242, CRect16(0, 0, 2, 2), id, CPoint16(0, 0), 0, nullptr);
    CopyBitmapRect(id, CRect16(0, 0, 2, 2), 4242, CPoint16(0, 0), 0, nullptr);
    DissolveOutBitmap(4242, CPoint16(0, 0), 3, 0);
    // Still all zero after both copies, whichever side of the copy was absent.
    EXPECT_EQ(table.Pixels(id), Pixels(15, 0));
    table.refuse = true;
    EXPECT_EQ(NewBitmap(5, 3, 1), -1);
    // Lifted before the next call, so that its -1 comes from the negative width and not from the
    // refusal.
    table.refuse = false;
    EXPECT_EQ(NewBitmap(-1, 3, 1), -1);
}

TEST(ScreenSizeTest, WithoutAnEngineTheScreenIs640By480)
{
    int16_t w = 0, h = 0;
    GetScreenSize(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    CRect16 r;
    EXPECT_EQ(*GetScreenRect(&r), kScreenRect);
}

// A stepped clock that lets a test act inside the engine's waits.
class HookedClock : public platform::SteppedClock {
public:
    void Sleep(uint32_t ms) override
    {
        // Time moves and the count goes up before the hook runs, so a hook sees 1 during the first
        // wait.
        SteppedClock::Sleep(ms);
        ++sleeps;
        // Calling an empty std::function throws, so a clock without a hook has to skip it.
        if (onSleep)
            onSleep();
    }
    std::function<void()> onSleep;
    int sleeps = 0;
};

TEST_F(BitmapRoutinesTest, DissolveInWritesEveryByteExactlyOnce)
{
    HookedClock clock;
    // Declared after the clock, so it is destroyed first and never outlives the clock it was
    // given.
    platform::ScopedClock scoped(clock);
    const int w = 13, h = 7, passes = 5;
    // A write is noticed only as a change from the blank destination's 0; a zero in the source
    // would be copied unseen and counted as never written.
    const int16_t src = table.MakePattern(w, h, 0x77); // every byte, padding too, not 0
    const int16_t dst = Blank(w, h);
    const size_t total = table[dst].ByteSize();
    std::vector<Pixels> states;
    // Keeps a state only if it differs from the last one, because several waits can pass between
    // two writes.
    auto snapshot = [&] {
        Pixels now(table[dst].Bits(), table[dst].Bits() + total);
        if (states.empty() || states.back() != now)
            states.push_back(now);
    };
    clock.onSleep = snapshot;
    DissolveInBitmap(src, dst, CPoint16(10, 20), passes, 2);
    // Catches the result of the last pass, which no later wait need show.
    snapshot();
    ASSERT_EQ(states.size(), static_cast<size_t>(passes + 1)) << "one state before each pass and the last";
    EXPECT_EQ(states.front(), Pixels(total, 0));
    std::vector<int> writes(total, 0);
    std::set<size_t> residues;
    for (size_t k = 1; k < states.size(); ++k) {
        std::set<size_t> pass;
        for (size_t i = 0; i < total; ++i)
            if (states[k][i] != states[k - 1][i]) {
                ++writes[i];
                // The remainder names the set a byte belongs to. With five passes, a pass that
                // takes remainder 2 changes bytes 2, 7, 12 and so on, and nothing else.
                pass.insert(i % passes);
            }
        // One interleaved set per pass, each taken once.
        ASSERT_EQ(pass.size(), 1u) << "pass " << k;
        // Inserting a remainder already present returns false, so a set taken twice fails here.
        EXPECT_TRUE(residues.insert(*pass.begin()).second);
    }
    for (size_t i = 0; i < total; ++i)
        EXPECT_EQ(writes[i], 1) << "byte " << i;
    EXPECT_EQ(Pixels(table[dst].Bits(), table[dst].Bits() + total),
              Pixels(table[src].Bits(), table[src].Bits() + total));
}

TEST_F(BitmapRoutinesTest, DissolveOutInOnePassClearsAfterOneWait)
{
    HookedClock clock;
    platform::ScopedClock scoped(clock);
    const int16_t id = table.MakePattern(9, 4, 3);
    bool untouchedAtWait = false;
    clock.onSleep = [&] {
        // Looks during the first wait only; a later wait, after the clearing, would turn the flag
        // back to false.
        if (clock.sleeps == 1)
            untouchedAtWait = table[id].At(0, 0) != 0;
    };
    DissolveOutBitmap(id, CPoint16(0, 0), 1, 1);
    EXPECT_TRUE(untouchedAtWait);
    for (size_t i = 0; i < table[id].ByteSize(); ++i)
        ASSERT_EQ(table[id].Bits()[i], 0);
    // No passes asked for is one pass, not a division by zero.
    const int16_t again = table.MakePattern(5, 5);
    DissolveOutBitmap(again, CPoint16(0, 0), 0, 0);
    EXPECT_EQ(table.Pixels(again), Pixels(25, 0));
}

TEST_F(BitmapRoutinesTest, DissolveStopsWhenTheTickDeletesABitmap)
{
    HookedClock clock;
    platform::ScopedClock scoped(clock);
    struct Case {
        const char* name;
        bool deleteSource;
    };
    for (const Case& c : {Case{"destination", false}, Case{"source", true}}) {
        const int16_t src = table.MakePattern(16, 16);
        const int16_t dst = Blank(16, 16);
        // The count starts again for each case, otherwise the second might never meet the value 3
        // and would delete nothing.
        clock.sleeps = 0;
        // The buffer is freed, as the real table frees it: a write through
        // the old address is caught by the sanitizer and the guards.
        clock.onSleep = [&] {
            if (clock.sleeps == 3)
                table.DeleteSprite(c.deleteSource ? src : dst);
        };
        DissolveInBitmap(src, dst, CPoint16(0, 0), 8, 1);
        // Eight passes with a wait before each would reach eight sleeps, so a smaller count shows
        // that the dissolve ended early.
        EXPECT_LT(clock.sleeps, 8) << c.name << ": the dissolve went on";
        // One of the two was already deleted in the hook, so this relies on DeleteSprite accepting
        // an id that is gone.
        table.DeleteSprite(src);
        table.DeleteSprite(dst);
    }
    // A bitmap that the tick gives other pixels ends it too.
    const int16_t id = table.MakePattern(8, 8);
    clock.sleeps = 0;
    // Replaces the hook from the loop before anything waits again: that one holds references to
    // loop variables that no longer exist.
    clock.onSleep = [&] {
        if (clock.sleeps == 2) {
            // The id stays valid and only the shape changes, so checking that the bitmap still
            // exists would not be enough to stop the dissolve.
            table[id].width = 4;
            table[id].rowBytes = 4;
        }
    };
    DissolveOutBitmap(id, CPoint16(0, 0), 6, 1);
    EXPECT_LT(clock.sleeps, 6);
}

TEST_F(BitmapRoutinesTest, DissolveInRefusesBitmapsOfOtherShapes)
{
    displaytest::FaultCounter faults;
    const int16_t src = table.MakePattern(8, 4);
    // Only the height differs, so the rows are equally long and four of them would fit. Even so,
    // none may be copied.
    const int16_t dst = Blank(8, 5);
    DissolveInBitmap(src, dst, CPoint16(0, 0), 2, 0);
    EXPECT_EQ(table.Pixels(dst), Pixels(40, 0));
}

} // namespace
