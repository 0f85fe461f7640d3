// SPDX-License-Identifier: GPL-3.0-or-later
// Bitmaps: row layout, copies between row orders, clipped copies at every
// edge, stretching and the colour lookups.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "DisplayFixture.h"
#include "Engine/Display/CDibG.h"
#include "Engine/Display/CPalId.h"

namespace {

using namespace displaytest;

// Checks 8-bit bitmaps by writing known pixels, running one operation and reading the result back
// through GetPixelXY or straight from memory. The raw reads pin down the layout, in which y counts
// from the top while the bitmap's last row comes first in memory. The copy tests start from
// FillPattern, whose values are never 0, so a 0 in a source is there only because a test put it
// there. Bitmaps are local to each test, while the fixture sets up the shared DIB system and one
// test also selects a palette.
struct DibTest : ::testing::Test {
    // gtest builds a new fixture object for each test, so this call runs before every test body.
    DibTest() { InitDIBSystem("", true, 0); }
};

TEST_F(DibTest, RowsAreBottomUpAndPaddedToFourBytes)
{
    EXPECT_FALSE(IsWinGActive());
    EXPECT_EQ(GetDibRowOrder(), kRowsBottomUp);
    // Row bytes are the width rounded up to a multiple of 4: 5 becomes 8 and 641 becomes 644,
    // while 4 and 640 stay as they are.
    struct {
        int width, rowBytes;
    } cases[] = {{1, 4}, {4, 4}, {5, 8}, {640, 640}, {641, 644}};
    for (const auto& c : cases) {
        CDibG dib;
        dib.Create(c.width, 3, nullptr);
        EXPECT_EQ(dib.GetRowBytes(), c.rowBytes) << c.width;
        EXPECT_EQ(dib.GetBitsSize(), c.rowBytes * 3) << c.width;
        // With three rows, the top one starts after the two below it: for width 5 that is offset
        // 16, and the bottom row is at 0.
        EXPECT_EQ(dib.RowOffset(0), 2 * c.rowBytes);
        EXPECT_EQ(dib.RowOffset(2), 0);
    }
    CDibG screen;
    screen.Create(640, 480, nullptr);
    // GetRect names the last column and row, not one past them, unlike the half-open rectangles
    // passed to BltRect.
    EXPECT_EQ(screen.GetRect(), (SRect{0, 0, 639, 479}));
    EXPECT_TRUE(screen.IsValid());
    // The top row lies last in memory.
    screen.SetPixelXY(3, 0, 9);
    EXPECT_EQ(screen.GetBits()[479 * 640 + 3], 9);
    // A second Create keeps the size and the pixels.
    screen.Create(10, 10, nullptr);
    EXPECT_EQ(screen.GetWidth(), 640);
    EXPECT_EQ(screen.GetPixelXY(3, 0), 9);
    screen.FreeBits();
    EXPECT_FALSE(screen.IsValid());
}

TEST_F(DibTest, TopFirstSourcesLandTheRightWayUp)
{
    CDibG dib;
    dib.Create(5, 3, nullptr);
    // Three rows of 8 bytes, top row first: row y holds y + 1.
    std::vector<uint8_t> topFirst(8 * 3);
    // Fills the padding too: a 5 pixel row takes 8 bytes, so the source stride must match
    // GetRowBytes.
    for (int y = 0; y < 3; ++y)
        std::memset(topFirst.data() + 8 * y, y + 1, 8);
    dib.SetBits(topFirst.data(), kRowsTopDown);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(dib.GetPixelXY(2, y), y + 1);
    // The same bytes taken as bottom-up turn the picture over.
    dib.SetBits(topFirst.data(), kRowsBottomUp);
    // Row y = 0 is now read from the last 8 source bytes, which hold 3, and y = 2 from the first,
    // which hold 1.
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(dib.GetPixelXY(2, y), 3 - y);
    dib.FlipRows();
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(dib.GetPixelXY(2, y), y + 1);

    // Drawn into a top-first surface, the page's top row is the surface's.
    std::vector<uint8_t> surface(10 * 4, 0);
    CDeviceContext dc{surface.data(), 10, 4, 10};
    // Both rectangles are 5 by 3, so nothing is stretched. Page row y lands on surface row y + 1,
    // starting at column 2, and the bytes around the block must stay 0.
    dib.BltRect(dc, {2, 1, 7, 4}, {0, 0, 5, 3});
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(surface[static_cast<size_t>((y + 1) * 10 + 2)], y + 1);
    EXPECT_EQ(surface[0], 0);
    // Stretched to twice the height: each row twice.
    std::vector<uint8_t> tall(5 * 6, 0);
    dib.BltCoords({tall.data(), 5, 6, 5}, 0, 0, 5, 6, 0, 0, 5, 3);
    // Integer division gives the expected rows 1, 1, 2, 2, 3, 3.
    for (int y = 0; y < 6; ++y)
        EXPECT_EQ(tall[static_cast<size_t>(y * 5)], y / 2 + 1);
}

// Copies whose blocks reach past any edge of either bitmap copy exactly
// the part inside both and nothing else (compared with a pixel-by-pixel
// reference).
TEST_F(DibTest, ClippedCopiesAtEveryEdge)
{
    // `inside` says that no caller fault is expected. Blocks with a zero or negative size count as
    // inside: they copy nothing and must not be reported either.
    struct Case {
        const char* name;
        SPoint from, to;
        SSize size;
        bool inside;
    } cases[] = {
        {"inside", {2, 3}, {5, 6}, {8, 4}, true},
        {"word aligned", {4, 0}, {8, 2}, {8, 3}, true},
        {"source left", {-3, 2}, {5, 5}, {6, 4}, false},
        {"source top", {2, -4}, {5, 5}, {6, 6}, false},
        {"source right", {18, 2}, {0, 0}, {6, 4}, false},
        {"source bottom", {2, 13}, {0, 0}, {6, 6}, false},
        {"destination left", {0, 0}, {-5, 3}, {8, 4}, false},
        {"destination top", {0, 0}, {3, -2}, {8, 4}, false},
        {"destination right", {0, 0}, {27, 3}, {8, 4}, false},
        {"destination bottom", {0, 0}, {3, 19}, {8, 4}, false},
        {"everything", {-10, -10}, {-10, -10}, {100, 100}, false},
        {"nowhere", {50, 50}, {0, 0}, {5, 5}, false},
        {"far away", {0, 0}, {-1000, 2000}, {5, 5}, false},
        {"empty", {0, 0}, {0, 0}, {0, 5}, true},
        {"negative size", {0, 0}, {0, 0}, {-4, 5}, true},
    };
    for (bool transparent : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (transparent ? " transparent" : ""));
            // Created anew for each case, so the count starts at 0 and the previous hook is put
            // back when the case ends.
            FaultCounter faults;
            CDibG source, dest;
            source.Create(20, 15, nullptr);
            dest.Create(30, 21, nullptr);
            FillPattern(source);
            source.SetPixelXY(3, 3, 0); // a transparent pixel
            // Marks the destination, so that pixels outside the copied part can be checked for
            // being left alone.
            dest.FillBits(0xAA);
            if (transparent)
                dest.CopyRectTransparent(source, c.from, c.to, c.size);
            else
                dest.CopyRect(source, c.from, c.to, c.size);
            for (int y = 0; y < 21; ++y) {
                for (int x = 0; x < 30; ++x) {
                    // Works back from a destination pixel to its place in the block and then in
                    // the source. For "source left", x = 8 gives bx = 3 and sx = 0, so columns 5
                    // to 7 keep the fill and 8 to 10 receive source columns 0 to 2.
                    const int bx = x - c.to.x, by = y - c.to.y;
                    const int sx = c.from.x + bx, sy = c.from.y + by;
                    uint8_t want = 0xAA;
                    if (bx >= 0 && by >= 0 && bx < c.size.cx && by < c.size.cy && sx >= 0 && sy >= 0 && sx < 20 &&
                        sy < 15) {
                        const uint8_t s = source.GetPixelXY(sx, sy);
                        want = (transparent && s == 0) ? 0xAA : s;
                    }
                    ASSERT_EQ(dest.GetPixelXY(x, y), want) << "at " << x << "," << y;
                }
            }
            // Reports are compared only in builds with the caller checks; the clipping itself is
            // tested in every build.
            if (display::kCallerChecks) {
                EXPECT_EQ(FaultCounter::Reports() > 0, !c.inside);
            }
        }
    }
}

TEST_F(DibTest, UnalignedAndWordCopiesAgreeAndTransparencyWorksInsideWords)
{
    CDibG source, a, b;
    source.Create(16, 8, nullptr);
    a.Create(16, 8, nullptr);
    b.Create(16, 8, nullptr);
    FillPattern(source);
    // Both copies shift the picture by (4, 1), so they must agree on columns 8 to 15. This one has
    // start columns and width divisible by 4; the next starts one column earlier, at 3 and 7, and
    // is 9 wide to end at the same edge.
    a.CopyRect(source, {4, 1}, {8, 2}, {8, 5});
    b.CopyRect(source, {3, 1}, {7, 2}, {9, 5});
    for (int y = 2; y < 7; ++y)
        for (int x = 8; x < 16; ++x)
            EXPECT_EQ(a.GetPixelXY(x, y), b.GetPixelXY(x, y));
    // A word holding 0 and non-zero bytes: only the non-zero ones land.
    source.FillBits(0);
    source.SetPixelXY(5, 0, 7);
    a.FillBits(3);
    // Columns 4 to 7 of the source hold 0, 7, 0, 0. Testing the four bytes as a whole would either
    // drop the 7 or overwrite the 3s beside it.
    a.CopyRectTransparent(source, {4, 0}, {4, 0}, {4, 1});
    EXPECT_EQ(a.GetPixelXY(4, 0), 3);
    EXPECT_EQ(a.GetPixelXY(5, 0), 7);
    EXPECT_EQ(a.GetPixelXY(6, 0), 3);
}

TEST_F(DibTest, StretchCopyStartsInsideWhenTheDestinationReachesLeft)
{
    CDibG source, dest;
    source.Create(20, 10, nullptr);
    dest.Create(10, 10, nullptr);
    FillPattern(source);
    // Both rectangles are 20 wide, so the scale is 1 and the 10 columns cut off at the left must
    // be skipped in the source as well. Starting at source column 0 instead would shift the
    // picture.
    dest.StretchCopy(source, {-10, 0, 10, 10}, {0, 0, 20, 10});
    // Destination column 0 is source column 10.
    EXPECT_EQ(dest.GetPixelXY(0, 0), Pattern(10, 0));
    EXPECT_EQ(dest.GetPixelXY(9, 4), Pattern(19, 4));
    // A source rectangle past its bitmap reads nothing outside it.
    FaultCounter faults;
    dest.FillBits(0x55);
    // The source ends at column 20 and row 10, so only the top left 5 by 5 pixels have something
    // to read. Destination (9, 9) would need source (24, 14) and keeps its fill.
    dest.StretchCopy(source, {0, 0, 10, 10}, {15, 5, 25, 15});
    EXPECT_EQ(dest.GetPixelXY(0, 0), Pattern(15, 5));
    EXPECT_EQ(dest.GetPixelXY(9, 9), 0x55);
}

TEST_F(DibTest, CopiesBetweenBitmapsOfOneSizeOnly)
{
    CDibG a, b, c;
    a.Create(8, 4, nullptr);
    FillPattern(a);
    b.CopyFrom(a); // not yet allocated: takes a's size
    EXPECT_EQ(b.GetWidth(), 8);
    // The far corner shows that the last column and row came across too: 1 + (49 + 39) % 251 is
    // 89.
    EXPECT_EQ(b.GetPixelXY(7, 3), Pattern(7, 3));
    c.Create(9, 4, nullptr);
    c.FillBits(1);
    c.CopyFrom(a);
    EXPECT_EQ(c.GetPixelXY(0, 0), 1);
}

TEST_F(DibTest, NearestColourNeverAnswersZeroAndLowestWinsTies)
{
    uint8_t bgr[768] = {};
    // Takes the channels as red, green, blue but stores them blue first, the order CreateFromBGR
    // reads.
    auto set = [&](int i, uint8_t r, uint8_t g, uint8_t b) {
        bgr[3 * i] = b;
        bgr[3 * i + 1] = g;
        bgr[3 * i + 2] = r;
    };
    for (int i = 0; i < 256; ++i)
        set(i, 255, 255, 255);
    set(0, 100, 100, 100); // exact, but never chosen
    set(15, 90, 100, 100);
    set(19, 110, 100, 100);
    CPalId palette;
    palette.CreateFromBGR(bgr);
    SelectDIBPalette(&palette);
    CDibG dib;
    dib.Create(4, 4, &palette);
    // Entries 15 and 19 both miss the grey by 10 in red alone, and the white entries miss by 155
    // in each channel, so the tie goes to the lower index.
    EXPECT_EQ(dib.NearestColorIndex({100, 100, 100}), 15);
    EXPECT_EQ(dib.FindColorIndex({100, 100, 110}), 19);
}

} // namespace
