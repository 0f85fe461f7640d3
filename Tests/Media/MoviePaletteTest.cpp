// SPDX-License-Identifier: GPL-3.0-or-later
// How a movie's pixels become screen-palette indexes.
#include <gtest/gtest.h>

#include "Engine/Media/CMoviePalette.h"

namespace {

CMoviePalette::Entries TestEntries(bool withBlack)
{
    CMoviePalette::Entries e{};
    // Index 0 is the display's black; everything unlisted is black too
    // unless given a colour here.
    for (int i = 1; i < 256; ++i)
        e[size_t(i)] = {uint8_t(255), uint8_t(255), uint8_t(255), 0};
    e[20] = {200, 40, 40, 0};
    e[21] = {40, 200, 40, 0};
    e[22] = {40, 40, 200, 0};
    e[23] = {200, 40, 40, 0}; // the same as 20: the lower index wins
    e[30] = {100, 100, 100, 0};
    e[31] = {104, 100, 100, 0};
    if (withBlack)
        e[12] = {0, 0, 0, 0};
    return e;
}

} // namespace

TEST(MoviePalette, NearestEntryByTheRule)
{
    CMoviePalette palette(TestEntries(true));
    struct Case {
        uint8_t r, g, b;
        uint8_t nearest; // without the index-0 mend
        uint8_t mapped;
    } cases[] = {
        {200, 40, 40, 20, 20},    // exact: the first equal entry
        {40, 200, 40, 21, 21},
        {199, 41, 40, 20, 20},    // nearest by summed differences
        {102, 100, 100, 30, 30},  // a tie between 30 and 31 keeps 30
        {103, 100, 100, 31, 31},  // strictly nearer
        {0, 0, 0, 0, 0},          // black is index 0
        {8, 8, 8, 0, 12},         // not black, nearest 0: the palette's black
        {255, 255, 255, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(palette.Nearest(c.r, c.g, c.b), c.nearest) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(palette.Map(c.r, c.g, c.b), c.mapped) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        // Asked again, from the cache.
        EXPECT_EQ(palette.Map(c.r, c.g, c.b), c.mapped);
    }
    // Without a black entry of its own, such a pixel takes entry 14.
    CMoviePalette noBlack(TestEntries(false));
    EXPECT_EQ(noBlack.GetZeroReplacement(), CMoviePalette::kNoBlackEntry);
    EXPECT_EQ(noBlack.Map(8, 8, 8), 14);
}

TEST(MoviePalette, RowsOfEachDepth)
{
    CMoviePalette palette(TestEntries(true));
    uint8_t out[3] = {9, 9, 9};
    // 8 bits: copied.
    const uint8_t eight[3] = {5, 0, 250};
    ASSERT_TRUE(palette.ConvertRow(eight, 8, 3, out));
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[2], 250);
    // 16 bits, 5-5-5: red 25 << 3 = 200, green 5 << 3 = 40, blue 40; a
    // dark non-black pixel (1, 1, 1) << 3 takes the palette's black.
    const uint16_t red = uint16_t(25 << 10 | 5 << 5 | 5);
    const uint16_t dark = uint16_t(1 << 10 | 1 << 5 | 1);
    const uint8_t sixteen[6] = {uint8_t(red), uint8_t(red >> 8), uint8_t(dark), uint8_t(dark >> 8), 0, 0};
    ASSERT_TRUE(palette.ConvertRow(sixteen, 16, 3, out));
    EXPECT_EQ(out[0], 20);
    EXPECT_EQ(out[1], 12);
    EXPECT_EQ(out[2], 0);
    // 24 bits: blue, green, red.
    const uint8_t bgr[9] = {40, 200, 40, 200, 40, 40, 100, 100, 103};
    ASSERT_TRUE(palette.ConvertRow(bgr, 24, 3, out));
    EXPECT_EQ(out[0], 21);
    EXPECT_EQ(out[1], 22);
    EXPECT_EQ(out[2], 31);
    // Other depths are not converted.
    out[0] = 77;
    EXPECT_FALSE(palette.ConvertRow(bgr, 32, 2, out));
    EXPECT_EQ(out[0], 77);
}
