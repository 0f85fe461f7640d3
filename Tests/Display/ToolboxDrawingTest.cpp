// SPDX-License-Identifier: GPL-3.0-or-later
// The toolbox's drawing helpers against golden pixels, its clipping of
// rectangles and lines to the sprite, the mask hit test, and its access
// to the screen palette.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/TexturedQuad.h"
#include "Engine/Display/ToolboxDrawing.h"
#include "FakeSpriteTable.h"

namespace {

using displaytest::FakeSpriteTable;

// A sprite's pixels as rows of characters: '.' for 0, else the digit or
// letter of the index (1 to 9, then a, b, ...).
std::vector<std::string> Picture(FakeSpriteTable& table, int16_t id)
{
    FakeSpriteTable::Sprite& s = table[id];
    std::vector<std::string> rows;
    for (int y = 0; y < s.height; ++y) {
        std::string row;
        for (int x = 0; x < s.width; ++x) {
            const int v = s.At(x, y);
            // 10 becomes 'a' and 35 becomes 'z'; larger values run past the letters, so pictures
            // are only readable for small indices.
            row += v == 0 ? '.' : v < 10 ? static_cast<char>('0' + v) : static_cast<char>('a' + v - 10);
        }
        rows.push_back(row);
    }
    return rows;
}

class ToolboxDrawing : public ::testing::Test {
protected:
    // Runs after every test of the fixture, so the drawing calls are also checked for stray writes
    // and for pixels they kept hold of.
    void TearDown() override
    {
        EXPECT_TRUE(table.AllGuardsIntact()) << "a write outside a sprite";
        EXPECT_TRUE(table.AllReleased()) << "pixels not given back";
    }
    FakeSpriteTable table;
};

TEST_F(ToolboxDrawing, ClipRectToSpriteZeroesNegativeEdgesAndRefusesEdgesBeyondTheSprite)
{
    const int16_t sprite = table.CreateSprite(10, 10, true);
    // `out` is checked for refused rectangles too, because the call may already have changed the
    // edges by then.
    struct Case {
        CRect16 in;
        int16_t result;
        CRect16 out;
    };
    // Negative edges are raised to 0 first, then edges beyond the sprite and empty rectangles are
    // refused. So {-3, 2, 4, 12} comes back as {0, 2, 4, 12} with result 0.
    const Case cases[] = {
        {{-5, -5, 5, 5}, 1, {0, 0, 5, 5}},
        {{0, 0, 11, 5}, 0, {0, 0, 11, 5}},    // right beyond: refused, otherwise unchanged
        {{-3, 2, 4, 12}, 0, {0, 2, 4, 12}},   // negatives are set before the refusal
        {{0, 0, 10, 10}, 1, {0, 0, 10, 10}},  // the whole sprite
        {{4, 4, 4, 8}, 0, {4, 4, 4, 8}},      // empty
        {{6, 2, 3, 5}, 0, {6, 2, 3, 5}},      // inverted
        {{11, 0, 12, 1}, 0, {11, 0, 12, 1}},  // wholly beyond
        {{-9, -9, -1, -1}, 0, {0, 0, 0, 0}},  // wholly before: nothing left
    };
    for (const Case& c : cases) {
        // The call edits its rectangle in place, so it works on a copy and c.in stays intact for
        // the message.
        CRect16 r = c.in;
        EXPECT_EQ(ClipRectToSprite(&r, sprite), c.result) << c.in.left << "," << c.in.top << "," << c.in.right << ","
                                                          << c.in.bottom;
        EXPECT_EQ(r, c.out);
    }
    CRect16 r(0, 0, 1, 1);
    EXPECT_EQ(ClipRectToSprite(&r, 999), 0) << "an invalid sprite has no pixels";
    // A null rectangle is accepted and answered with 0.
    EXPECT_EQ(ClipRectToSprite(nullptr, sprite), 0);
}

TEST_F(ToolboxDrawing, FillSpriteRectWritesWholePatternWordsFromTheAlignedLeftEdge)
{
    const int16_t sprite = table.CreateSprite(16, 4, true);
    CRect16 r(5, 1, 14, 3); // 9 wide: two words, from x = 4
    // The width is divided by 4 and rounded down, and the left edge is moved down to a multiple of
    // 4. 9 pixels give 2 words, columns 4 to 11, so column 4 is painted although the rectangle
    // starts at 5, and columns 12 and 13 are left out.
    FillSpriteRect(sprite, &r, 0x04030201u);
    // The lowest byte of the pattern is the leftmost pixel, so 0x04030201 reads 1, 2, 3, 4.
    EXPECT_EQ(Picture(table, sprite), (std::vector<std::string>{
                                          "................",
                                          "....12341234....",
                                          "....12341234....",
                                          "................",
                                      }));

    // Clipped first; 5 wide after clipping gives one word.
    const int16_t small = table.CreateSprite(10, 3, true);
    // The bottom edge of 9 is past the sprite's 3 rows, so the rectangle is refused and not cut
    // down.
    CRect16 c(-5, -1, 5, 9);
    FillSpriteRect(small, &c, 0x09090909u);
    EXPECT_EQ(Picture(table, small), (std::vector<std::string>{"..........", "..........", ".........."}))
        << "bottom beyond: refused";
    // Clips to (0, 0, 5, 2): 5 / 4 is one word, so column 4 stays empty.
    CRect16 d(-5, -1, 5, 2);
    FillSpriteRect(small, &d, 0x09090909u);
    EXPECT_EQ(Picture(table, small), (std::vector<std::string>{"9999......", "9999......", ".........."}));

    CRect16 e(0, 0, 4, 4);
    FillSpriteRect(999, &e, 0x01010101u); // invalid: nothing, no crash
}

TEST_F(ToolboxDrawing, LinesAreHorizontalOrVerticalWithoutTheirFarEnd)
{
    const int16_t sprite = table.CreateSprite(8, 6, true);
    // The end left out is the one with the larger coordinate, whichever end is passed first: 7 to
    // 3 paints 3 to 6 and not 4 to 7.
    DrawSpriteLine(sprite, 7, 2, 3, 2, 1);  // right to left: 3 to 6
    DrawSpriteLine(sprite, 3, 2, 7, 4, 2);  // slanted: nothing
    DrawSpriteLine(sprite, 1, 5, 1, 0, 3);  // bottom to top: rows 0 to 4
    DrawSpriteLine(sprite, 5, 4, 5, 4, 4);  // no length: nothing
    // The slanted line and the one of no length leave nothing, so neither a 2 nor a 4 appears.
    EXPECT_EQ(Picture(table, sprite), (std::vector<std::string>{
                                          ".3......",
                                          ".3......",
                                          ".3.1111.",
                                          ".3......",
                                          ".3......",
                                          "........",
                                      }));
}

TEST_F(ToolboxDrawing, LinesReachingOutsideTheSpriteWriteOnlyItsPixels)
{
    const int16_t sprite = table.CreateSprite(6, 4, true); // rows of 8 bytes: 2 of padding
    DrawSpriteLine(sprite, -20, 1, 30, 1, 5);
    // Drawn after the horizontal line, so the shared pixel (2, 1) ends as 6.
    DrawSpriteLine(sprite, 2, -9, 2, 40, 6);
    // Column 7 is within the row's 8 bytes but past the width of 6. A limit taken from the row
    // size would let it through.
    DrawSpriteLine(sprite, 7, 0, 7, 4, 7);   // in the padding column: not a pixel
    DrawSpriteLine(sprite, 0, 4, 6, 4, 8);   // the row below the last
    // The span is 65535, more than a 16-bit value holds, and the whole line is above the sprite.
    DrawSpriteLine(sprite, -32768, -32768, 32767, -32768, 9);
    EXPECT_EQ(Picture(table, sprite), (std::vector<std::string>{
                                          "..6...",
                                          "556555",
                                          "..6...",
                                          "..6...",
                                      }));
    // The padding belongs to the rows themselves, so it is checked here and does not show in the
    // picture, which stops at the width.
    for (int y = 0; y < 4; ++y)
        for (int x = 6; x < 8; ++x)
            EXPECT_EQ(table[sprite].At(x, y), 0) << "padding " << x << "," << y;
}

TEST_F(ToolboxDrawing, FrameSetsEveryBorderPixelOfTheRectangle)
{
    const int16_t sprite = table.CreateSprite(8, 6, true);
    // Right and bottom are exclusive: the border runs over columns 1 to 6 and rows 1 to 4.
    const CRect16 r(1, 1, 7, 5);
    FrameSpriteRect(sprite, &r, 9);
    EXPECT_EQ(Picture(table, sprite), (std::vector<std::string>{
                                          "........",
                                          ".999999.",
                                          ".9....9.",
                                          ".9....9.",
                                          ".999999.",
                                          "........",
                                      }));
    // One pixel wide and high: the one pixel.
    const int16_t dot = table.CreateSprite(4, 3, true);
    const CRect16 one(2, 1, 3, 2);
    FrameSpriteRect(dot, &one, 4);
    EXPECT_EQ(Picture(table, dot), (std::vector<std::string>{"....", "..4.", "...."}));
    // The whole sprite, and one larger than it: only the sprite's pixels.
    const int16_t all = table.CreateSprite(3, 3, true);
    // Its border lies on row and column -1 and 4, all outside the 3 by 3 sprite. Clipping the
    // rectangle before framing it would wrongly draw a frame along the sprite's edge.
    const CRect16 big(-1, -1, 5, 5);
    FrameSpriteRect(all, &big, 2);
    EXPECT_EQ(Picture(table, all), (std::vector<std::string>{"...", "...", "..."}));
    const CRect16 whole(0, 0, 3, 3);
    FrameSpriteRect(all, &whole, 2);
    EXPECT_EQ(Picture(table, all), (std::vector<std::string>{"222", "2.2", "222"}));
}

TEST_F(ToolboxDrawing, MaskHitTestsExactlyInsideAndNearTheEdgesOrWhenAsked)
{
    // Four set pixels are spread so that each case can reach only the one it is about.
    std::vector<uint8_t> pixels(100, 0);
    pixels[5 * 10 + 5] = 7; // (5, 5)
    pixels[1 * 10 + 9] = 7; // (9, 1), by the right edge
    pixels[5 * 10 + 0] = 7; // (0, 5): column 0 never counts
    pixels[0 * 10 + 8] = 7; // (8, 0): row 0 never counts
    const int16_t mask = table.Make(10, 10, pixels);
    struct Case {
        int16_t x, y, near;
        int16_t hit;
    };
    // The neighbourhood runs from 3 before to 2 after the point on both axes. For (8, 8) it is 5
    // to 10 and takes in (5, 5); for (9, 9) it is 6 to 11 and misses it. On the other side (3, 3)
    // covers 0 to 5 and hits, while (2, 2) stops at 4.
    const Case cases[] = {
        {5, 5, 0, 1},  {4, 5, 0, 0},  {6, 6, 0, 0}, {7, 5, 0, 0}, // exact, strictly inside
        {7, 7, 1, 1},  {8, 8, 1, 1},  {9, 9, 1, 0},               // near: x - 3 .. x + 2
        {3, 3, 1, 1},  {2, 2, 1, 0},
        {0, 5, 0, 0},  {1, 5, 1, 0},                              // column 0 does not count
        {3, 0, 0, 0},  {6, 1, 1, 0},                              // nor row 0
        {10, 1, 0, 1}, {10, 5, 0, 0},                             // on an edge: the neighbourhood
        {-2, 5, 0, 0}, {50, 50, 1, 0}, {-32768, 32767, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HitTestMaskSprite(c.x, c.y, mask, 0, 0, c.near), c.hit) << c.x << "," << c.y << " near " << c.near;
    // The point is taken relative to the origin.
    EXPECT_EQ(HitTestMaskSprite(105, 205, mask, 100, 200, 0), 1);
    // Less the origin this is (10, 1), on the right edge, so the neighbourhood is searched without
    // `near` being set and finds (9, 1).
    EXPECT_EQ(HitTestMaskSprite(110, 201, mask, 100, 200, 0), 1);
    // Less the origin the point is (-95, -195), too far off even with `near` set.
    EXPECT_EQ(HitTestMaskSprite(5, 5, mask, 100, 200, 1), 0);
    EXPECT_EQ(HitTestMaskSprite(5, 5, 999, 0, 0, 1), 0) << "an invalid sprite hits nothing";
}

TEST_F(ToolboxDrawing, FillRectPolygonStretchesTheSpriteOntoANewOneOfThatSize)
{
    const int16_t source = table.MakePattern(5, 4);
    const int before = table.created;
    // The argument order is height, then width, unlike CreateSprite and Make. Different values for
    // the two make a swap show in the size checks.
    const int16_t made = FillRectPolygon(source, 6, 8); // height first
    ASSERT_NE(made, 0);
    // Exactly one sprite is created, so no helper sprite is made along the way.
    EXPECT_EQ(table.created, before + 1);
    EXPECT_EQ(table[made].width, 8);
    EXPECT_EQ(table[made].height, 6);
    EXPECT_EQ(table[made].At(0, 0), table[source].At(0, 0)) << "top-left corner to top-left corner";
    // The corners in the quad's order: the same picture as the quad's own.
    const int16_t quad = MapSpriteToQuad(source, CPoint16(0, 0), CPoint16(8, 0), CPoint16(8, 6), CPoint16(0, 6));
    ASSERT_NE(quad, 0);
    // The quad's corners go round from the top left: top right, bottom right, bottom left. Equal
    // pixels show that the stretch has the same orientation and sampling.
    EXPECT_EQ(table.Pixels(made), table.Pixels(quad));
}

// ---- the screen palette ----

class ScreenPalette : public ::testing::Test {
protected:
    void SetUp() override
    {
        display.CreateScreen(640, 480);
        std::array<uint8_t, 768> rgb{};
        for (int i = 0; i < 256; ++i) {
            // Red equals the index, so a copied entry shows where it came from; green runs the
            // other way and blue is constant.
            rgb[static_cast<size_t>(3 * i)] = static_cast<uint8_t>(i);
            rgb[static_cast<size_t>(3 * i + 1)] = static_cast<uint8_t>(255 - i);
            rgb[static_cast<size_t>(3 * i + 2)] = 100;
        }
        Palette().CreateFromRGB(rgb.data());
        // Creating the screen and its palette may leave dirty areas, so the list is emptied and
        // anything in it later comes from the call being tested.
        display.GetDirtyList()->Clear();
    }
    // Returns the live palette, so tests see what the calls changed and not a copy.
    CPalId& Palette() { return display.GetScreenPalette()->GetPalette(); }

    CDisplayEngine display;
};

TEST_F(ScreenPalette, RangesAreCopiedInPlaceAndClampedToTheLastEntry)
{
    std::array<platform::PaletteEntry, 256> buffer{};
    // A recognisable filler, so an entry that was not copied can be told from one that was.
    for (auto& e : buffer)
        e = {1, 2, 3, 4};
    // From 250 only 6 entries are left before 256, so a request for 20 copies 6. They go to the
    // same indices in the buffer, which must therefore have room for all 256 and not just for the
    // count.
    EXPECT_EQ(GetScreenPaletteEntries(250, 20, buffer.data()), 6);
    EXPECT_EQ(buffer[249].red, 1) << "before the range: untouched";
    for (int i = 250; i < 256; ++i) {
        EXPECT_EQ(buffer[static_cast<size_t>(i)].red, Palette().Entries()[static_cast<size_t>(i)].red);
        EXPECT_EQ(buffer[static_cast<size_t>(i)].blue, Palette().Entries()[static_cast<size_t>(i)].blue);
    }
    // A start outside 0 to 255 is refused and not moved into range; only the count is clamped.
    EXPECT_EQ(GetScreenPaletteEntries(-1, 5, buffer.data()), 0);
    EXPECT_EQ(GetScreenPaletteEntries(256, 1, buffer.data()), 0);
    EXPECT_EQ(GetScreenPaletteEntries(0, 0, buffer.data()), 0);
    EXPECT_EQ(GetScreenPaletteEntries(0, 300, nullptr), 0);
    // 256 - 200 leaves 56 entries.
    EXPECT_EQ(SetScreenPaletteEntries(200, 32767, buffer.data()), 56) << "clamped, not read past the buffer";
    EXPECT_FALSE(display.GetDirtyList()->IsEmpty());
}

TEST_F(ScreenPalette, SettingEntriesChangesTheProgramColoursAndRedrawsTheWholeScreen)
{
    std::array<platform::PaletteEntry, 256> entries{};
    ASSERT_EQ(GetScreenPaletteEntries(0, 256, entries.data()), 256);
    // Kept to compare with after the attempt to overwrite entry 3.
    const platform::PaletteEntry staticColour = entries[3];
    entries[3] = {9, 9, 9, 0};
    // The flags are carried over, so only the colour differs from what the palette held.
    entries[40] = {10, 20, 30, entries[40].flags};
    entries[41] = {11, 21, 31, entries[41].flags};
    // Starting at 3, 39 entries reach up to 41, so 42 is the first one outside. Entry 3 counts in
    // the result although its colour does not change.
    EXPECT_EQ(SetScreenPaletteEntries(3, 39, entries.data()), 39);
    EXPECT_EQ(Palette().Entries()[40].red, 10);
    EXPECT_EQ(Palette().Entries()[40].blue, 30);
    EXPECT_EQ(Palette().Entries()[41].green, 21);
    EXPECT_EQ(Palette().Entries()[42].red, 42) << "outside the range";
    EXPECT_EQ(Palette().Entries()[3].red, staticColour.red) << "the display's static colours stay";
    EXPECT_NE(Palette().Entries()[40].flags & platform::kPcReserved, 0) << "still animatable";
    // SetUp emptied the list, so this single rectangle comes from the call above.
    ASSERT_EQ(display.GetDirtyList()->GetCount(), 1u);
    EXPECT_EQ(*display.GetDirtyList()->begin(), (SRect{0, 0, 640, 480})) << "the whole screen is drawn again";

    uint8_t rgb[768] = {};
    int16_t count = 0;
    // Returns the buffer it was given, filled with red, green and blue for each entry.
    EXPECT_EQ(GetScreenPaletteRGB(rgb, &count), rgb);
    EXPECT_EQ(count, 256);
    EXPECT_EQ(rgb[3 * 40], 10);
    EXPECT_EQ(rgb[3 * 40 + 1], 20);
    EXPECT_EQ(rgb[3 * 40 + 2], 30);
    // A value the call would not store, which shows that a null buffer leaves the count alone.
    count = 7;
    EXPECT_EQ(GetScreenPaletteRGB(nullptr, &count), nullptr);
    EXPECT_EQ(count, 7);
}

TEST_F(ScreenPalette, DarkestAndGreyIndicesNeverAnswerTheTransparentIndex)
{
    std::array<platform::PaletteEntry, 256> entries{};
    GetScreenPaletteEntries(0, 256, entries.data());
    // One light grey covers the entries from 10 to 245, so the colours placed below are the only
    // exact matches among them.
    for (int i = 10; i <= 245; ++i)
        entries[static_cast<size_t>(i)] = {200, 200, 200, entries[static_cast<size_t>(i)].flags};
    // Two equal blacks show which one wins.
    entries[60] = {0, 0, 0, entries[60].flags};
    entries[61] = {0, 0, 0, entries[61].flags};
    entries[70] = {0x88, 0x88, 0x88, entries[70].flags};
    entries[71] = {0x66, 0x66, 0x66, entries[71].flags};
    entries[72] = {0xBB, 0xBB, 0xBB, entries[72].flags};
    entries[73] = {0xAA, 0xAA, 0xAA, entries[73].flags};
    entries[74] = {0xE9, 0xE9, 0xE9, entries[74].flags};
    SetScreenPaletteEntries(0, 256, entries.data());

    EXPECT_EQ(FindDarkestPaletteIndex(), 60) << "entry 0 is black too, but not looked at; the first of equals";
    // Filled in a fixed order: the matches for 0x88, 0x66, 0xBB, black and 0xAA. Black is answered
    // with 60, as in the search above, and not with the black entry 0.
    uint8_t greys[5] = {};
    GetGreyPaletteIndices(greys, 0);
    EXPECT_EQ(greys[0], 70);
    EXPECT_EQ(greys[1], 71);
    EXPECT_EQ(greys[2], 72);
    EXPECT_EQ(greys[3], 60);
    EXPECT_EQ(greys[4], 73);
    // The second argument changes the fifth index: with 1 it is the match for 0xE9 at 74 in place
    // of 0xAA at 73.
    GetGreyPaletteIndices(greys, 1);
    EXPECT_EQ(greys[4], 74);
}

// Uses no fixture, so no display is created here. The calls must then report 0 entries, and the
// darkest index falls back to a fixed 25.
TEST(ScreenPaletteAbsent, CallsAnswerNeutrally)
{
    std::array<platform::PaletteEntry, 256> entries{};
    EXPECT_EQ(GetScreenPaletteEntries(0, 256, entries.data()), 0);
    EXPECT_EQ(SetScreenPaletteEntries(0, 256, entries.data()), 0);
    EXPECT_EQ(FindDarkestPaletteIndex(), 25);
}

} // namespace
