// SPDX-License-Identifier: GPL-3.0-or-later
// The font picture: glyph images laid out and read back exactly (ordinary,
// raised, many strips), the line metrics that follow, and damaged pictures
// refused or bounded as a table.
#include "Visual/Base/FontSheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace fontsheet;

// Builds font pictures from glyph images and reads them back, comparing pixels and metrics, then
// checks what the builder and the reader refuse. Ordinary and Raised make the glyphs, Build lays
// them out in a Sheet, and ExpectSameGlyphs follows the offsets the reader returns back into the
// picture. Hand skips the builder and sets pixels one by one, which allows pictures the builder
// would not make. The three colours are shared by both ways and must differ from each other and
// from 0, the background.
constexpr uint8_t kInk = 25;
constexpr uint8_t kRaise = 7;
constexpr uint8_t kSep = 255;

// A glyph whose pixels tell where they came from: ink, with a few holes.
SGlyphImage Ordinary(uint8_t code, int advance, int ascent, int descent)
{
    SGlyphImage g;
    g.code = code;
    g.advance = advance;
    g.ascent = ascent;
    g.descent = descent;
    // Rows() depends on the ascent and descent, so those are set before the pixels are sized. With
    // both 0, as for the space, the glyph has no pixels.
    g.pixels.resize(size_t(advance) * size_t(g.Rows()));
    for (size_t i = 0; i < g.pixels.size(); ++i) {
        // For 'A' (65), pixel 0 gives 65 % 3 = 2, so ink 25 + 1 = 26; pixel 1 gives 66 % 3 = 0, a
        // hole. A glyph read from the wrong place therefore shows up, and the values 0, 25 and 26
        // stay clear of the raise and separator colours.
        g.pixels[i] = (i + code) % 3 == 0 ? 0 : uint8_t(kInk + (i + code) % 2);
    }
    return g;
}

// Solid ink standing lift rows above the baseline. The image holds just the height rows; the lift
// is kept as a number and has no pixels of its own.
SGlyphImage Raised(uint8_t code, int advance, int lift, int height)
{
    SGlyphImage g;
    g.code = code;
    g.advance = advance;
    g.raised = true;
    g.lift = lift;
    g.height = height;
    g.pixels.assign(size_t(advance) * size_t(height), kInk);
    return g;
}

struct Sheet {
    SBuiltSheet built;
    int RowBytes() const { return SheetRowBytes(built.width); }
    // Rows are stepped by RowBytes(), not by the width, here and in the comparison of glyphs.
    uint8_t& At(int x, int y) { return built.pixels[size_t(y) * size_t(RowBytes()) + size_t(x)]; }
    SheetError Read(SFontSheet& out, int* glyph = nullptr) const
    {
        return ReadFontSheet(built.pixels.data(), built.pixels.size(), built.width, built.height, RowBytes(),
                             reinterpret_cast<const uint8_t*>(built.chars.data()), built.chars.size(), out, glyph);
    }
};

// Width 0 leaves the choice of width to the builder. A failed build is recorded as a test failure,
// and the sheet is returned all the same.
Sheet Build(const std::vector<SGlyphImage>& glyphs, int width = 0, uint8_t raise = kRaise)
{
    Sheet s;
    std::string error;
    EXPECT_TRUE(BuildFontSheet({kInk, raise, kSep, width}, glyphs, s.built, error)) << error;
    return s;
}

// Every glyph's image, read from the picture at the offset the reader gave.
void ExpectSameGlyphs(const Sheet& s, const SFontSheet& read, const std::vector<SGlyphImage>& glyphs)
{
    // An ASSERT here leaves this helper, not the test that called it; it keeps the loop from
    // indexing past the shorter list.
    ASSERT_EQ(read.glyphs.size(), glyphs.size());
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const SGlyphImage& want = glyphs[i];
        const SSheetGlyph& got = read.glyphs[i];
        SCOPED_TRACE("glyph " + std::to_string(i));
        EXPECT_EQ(got.code, want.code);
        EXPECT_EQ(got.advance, want.advance);
        EXPECT_EQ(got.raised, want.raised);
        // A raised glyph reaches lift + height above the baseline and nothing below it: lift 4 and
        // height 3 read back as ascent 7, descent 0.
        EXPECT_EQ(got.ascent, want.raised ? want.lift + want.height : want.ascent);
        EXPECT_EQ(got.descent, want.raised ? 0 : want.descent);
        ASSERT_EQ(got.height, want.Rows());
        // The offset is the byte index of the glyph's top left pixel, so its row r begins r *
        // RowBytes() further on.
        EXPECT_EQ(got.offset, got.y * s.RowBytes() + got.x);
        for (int r = 0; r < got.height; ++r) {
            for (int c = 0; c < got.advance; ++c) {
                ASSERT_EQ(s.built.pixels[size_t(got.offset) + size_t(r) * size_t(s.RowBytes()) + size_t(c)],
                          want.pixels[size_t(r) * size_t(want.advance) + size_t(c)])
                    << "row " << r << " column " << c;
            }
        }
    }
}

TEST(FontSheet, GlyphsComeBackExactlyWithTheirMetrics)
{
    // The mix covers glyphs with and without descent, an empty one, and raised ones with and
    // without lift. The order matters, since glyphs are compared by index.
    const std::vector<SGlyphImage> glyphs = {Ordinary('A', 5, 7, 0), Ordinary('g', 4, 4, 2), Ordinary(' ', 3, 0, 0),
                                             Raised('2', 3, 4, 3), Ordinary('j', 2, 6, 3), Raised('x', 2, 0, 2)};
    const Sheet s = Build(glyphs, 64);
    SFontSheet read;
    ASSERT_EQ(s.Read(read), SheetError::None);
    EXPECT_EQ(read.nativeInk, kInk);
    EXPECT_EQ(read.raiseColour, kRaise);
    EXPECT_EQ(read.separator, kSep);
    EXPECT_EQ(read.strips, 1);
    EXPECT_EQ(read.maxDescent, 3);
    ExpectSameGlyphs(s, read, glyphs);

    const SFontMetrics m = MetricsOf(read);
    EXPECT_TRUE(m.codes['g'].hasGlyph);
    // A code without a glyph in the picture must get advance 0.
    EXPECT_FALSE(m.codes['B'].hasGlyph);
    EXPECT_EQ(m.codes['B'].advance, 0);
    EXPECT_EQ(m.maxAscent, 7);         // '2' stands 4 + 3 high, 'A' 7
    EXPECT_EQ(m.lineHeight, 7 + 4 + 1); // E of 'j': height 10 - ascent 6
}

TEST(FontSheet, ManyGlyphsFillTenStripsAtMostAndComeBackInOrder)
{
    std::vector<SGlyphImage> glyphs;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int c = 32; c < 256; ++c) {
        // Sizes differ from code to code: 32 gets advance 6, ascent 10 and descent 0, while 44 has
        // neither ascent nor descent and so no rows.
        glyphs.push_back(Ordinary(uint8_t(c), 1 + c % 9, c % 11, c % 4));
    }
    for (const int width : {0, 200, 900}) {
        SCOPED_TRACE("width " + std::to_string(width));
        const Sheet s = Build(glyphs, width);
        if (width) {
            EXPECT_EQ(s.built.width, width);
        }
        SFontSheet read;
        ASSERT_EQ(s.Read(read), SheetError::None);
        EXPECT_LE(read.strips, kMaxStrips);
        ExpectSameGlyphs(s, read, glyphs);
    }
    // The 224 advances add up to 1120 columns, and ten strips of width 60 offer 600 at most, so
    // the build must fail and name the limit.
    Sheet s;
    std::string error;
    EXPECT_FALSE(BuildFontSheet({kInk, 0, kSep, 60}, glyphs, s.built, error));
    EXPECT_NE(error.find("10 strips"), std::string::npos) << error;
}

TEST(FontSheet, BuildingRefusesWhatCouldNotBeReadBack)
{
    SGlyphImage withSeparator = Ordinary('a', 3, 2, 0);
    withSeparator.pixels[1] = kSep;
    SGlyphImage raiseInLastColumn = Ordinary('b', 3, 2, 1);
    // Index 2 is row 0, column 2, the last column of a glyph 3 wide. That column is where the
    // glyph's separators stand above and below.
    raiseInLastColumn.pixels[2] = kRaise;
    SGlyphImage shortPixels = Ordinary('c', 3, 2, 0);
    // Leaves 5 pixels where 3 x 2 = 6 are needed.
    shortPixels.pixels.pop_back();
    // The options are ink, raise, separator and width, in that order; raise 0 means that there is
    // no raise colour. In the last case a glyph 7 wide needs the marker column before it and a
    // closing column after it, 9 in all, and the picture has 8.
    const struct {
        const char* what;
        SSheetOptions options;
        std::vector<SGlyphImage> glyphs;
    } cases[] = {
        {"separator colour 0", {kInk, kRaise, 0, 0}, {Ordinary('a', 3, 2, 0)}},
        {"separator as ink", {kInk, kRaise, kInk, 0}, {Ordinary('a', 3, 2, 0)}},
        {"no glyph", {kInk, kRaise, kSep, 0}, {}},
        {"glyph pixel of the separator colour", {kInk, kRaise, kSep, 0}, {withSeparator}},
        {"raise pixel in the last column", {kInk, kRaise, kSep, 0}, {raiseInLastColumn}},
        {"pixels do not match the size", {kInk, kRaise, kSep, 0}, {shortPixels}},
        {"raised glyph without a raise colour", {kInk, 0, kSep, 0}, {Raised('r', 2, 1, 2)}},
        {"glyph wider than the picture", {kInk, kRaise, kSep, 8}, {Ordinary('w', 7, 1, 0)}},
    };
    for (const auto& c : cases) {
        SBuiltSheet out;
        std::string error;
        EXPECT_FALSE(BuildFontSheet(c.options, c.glyphs, out, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

// A hand-made picture: width 12, baseline markers as asked, glyph runs on
// row 4 as the test draws them.
struct Hand {
    int width = 12;
    int height = 9;
    std::vector<uint8_t> pixels;
    Hand(int w, int h) : width(w), height(h), pixels(size_t(SheetRowBytes(w)) * size_t(h), 0)
    {
        At(0, 0) = kInk;
    }
    uint8_t& At(int x, int y) { return pixels[size_t(y) * size_t(SheetRowBytes(width)) + size_t(x)]; }
    // Each byte of chars names one glyph, in the order the runs are found.
    SheetError Read(const std::string& chars, SFontSheet& out, int* glyph = nullptr)
    {
        return ReadFontSheet(pixels.data(), pixels.size(), width, height, SheetRowBytes(width),
                             reinterpret_cast<const uint8_t*>(chars.data()), chars.size(), out, glyph);
    }
};

TEST(FontSheet, DamagedPicturesAreRefusedOrBounded)
{
    // One good glyph on baseline 4 at columns 1-2, closed at column 3,
    // separators above (row 2) and below (row 6) in its last column.
    const auto good = [] {
        // The marker in column 0 sets the baseline at row 4. The run covers columns 1 and 2, so
        // the advance is 2, and the separators in column 2 leave rows 3 to 5 for the glyph.
        Hand h(12, 9);
        h.At(0, 4) = kSep;
        h.At(1, 4) = kInk;
        h.At(2, 3) = kInk;
        h.At(3, 4) = kSep;
        h.At(2, 2) = kSep;
        h.At(2, 6) = kSep;
        return h;
    };
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture; what they change
        // comes in as the Hand.
        void (*damage)(Hand&);
        std::string chars;
        SheetError error;
        // Compared when the read succeeds; the refused cases carry 0 as a filler.
        size_t glyphs;
    };
    // Markers in rows 0 and 1 do not count as baselines. A run still open at the right edge is
    // dropped without an error, so "ab" gives one glyph there. Characters left over are accepted,
    // but a run without a character is refused.
    const Case cases[] = {
        {"the good picture", [](Hand&) {}, "a", SheetError::None, 1},
        {"no marker at all", [](Hand& h) { h.At(0, 4) = 0; }, "a", SheetError::NoMarker, 0},
        {"markers in rows 0 and 1 only", [](Hand& h) { h.At(0, 4) = 0; h.At(0, 1) = kSep; }, "a",
         SheetError::NoMarker, 0},
        {"more glyphs than characters", [](Hand&) {}, "", SheetError::TooManyGlyphs, 0},
        {"no separator above", [](Hand& h) { h.At(2, 2) = 0; }, "a", SheetError::NoTopSeparator, 0},
        {"no separator below", [](Hand& h) { h.At(2, 6) = 0; }, "a", SheetError::NoBottomSeparator, 0},
        {"run open at the right edge", [](Hand& h) { for (int x = 4; x < 12; ++x) h.At(x, 4) = kInk; }, "ab",
         SheetError::None, 1},
        {"marker on the bottom row", [](Hand& h) { h.At(0, 4) = 0; h.At(0, 8) = kSep; h.At(1, 8) = kInk;
                                                  // The glyph is column 1 alone, with its upper
                                                  // separator in row 2. No row follows row 8, so the
                                                  // search downwards must end at the picture's edge.
                                                  h.At(2, 8) = kSep; h.At(1, 2) = kSep; }, "a",
         SheetError::NoBottomSeparator, 0},
        {"run closed by the last column", [](Hand& h) { for (int x = 4; x < 11; ++x) h.At(x, 4) = kInk;
                                                      // The second run covers columns 4 to 10 and column
                                                      // 11 closes it, so its separators belong in column
                                                      // 10, here in rows 0 and 7.
                                                      h.At(11, 4) = kSep; h.At(10, 0) = kSep; h.At(10, 7) = kSep; },
         "ab", SheetError::None, 2},
        {"fewer glyphs than characters", [](Hand&) {}, "abc", SheetError::None, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh picture for each case, so one case's damage does not reach the next.
        Hand h = good();
        c.damage(h);
        SFontSheet out;
        // Neither -1 nor a glyph index, so the checks below show that the reader set it.
        int glyph = -2;
        EXPECT_EQ(h.Read(c.chars, out, &glyph), c.error);
        if (c.error == SheetError::None) {
            EXPECT_EQ(out.glyphs.size(), c.glyphs);
            EXPECT_EQ(glyph, -1);
            for (const SSheetGlyph& g : out.glyphs) {
                EXPECT_GE(g.offset, 0);
                // The end of the glyph's last row must not pass the end of the pixels, as the
                // offset is used for reading without further checks.
                EXPECT_LE(size_t(g.offset) + size_t(g.height - 1) * size_t(SheetRowBytes(h.width)) +
                              size_t(g.advance),
                          h.pixels.size());
            }
        } else if (c.error != SheetError::NoMarker) {
            // These errors name the glyph they were met at, here the first one. Without a marker
            // no glyph is reached, so that case is left out.
            EXPECT_EQ(glyph, 0);
        }
    }
}

TEST(FontSheet, OnlyTheFirstTenMarkersAreTaken)
{
    // Twelve strips of one glyph each, baselines 3 rows apart from row 3.
    Hand h(6, 3 + 12 * 3 + 2);
    std::string chars;
    for (int s = 0; s < 12; ++s) {
        // Baselines fall on rows 3, 6 and so on to 36. With separators one row above and below, a
        // strip fills exactly its three rows and does not touch the next.
        const int base = 3 + 3 * s;
        h.At(0, base) = kSep;
        h.At(1, base) = kInk;
        h.At(2, base) = kSep;
        h.At(1, base - 1) = kSep;
        h.At(1, base + 1) = kSep;
        chars.push_back(char('a' + s));
    }
    SFontSheet out;
    ASSERT_EQ(h.Read(chars, out), SheetError::None);
    // The markers beyond the tenth are passed over without an error, and so are the characters 'k'
    // and 'l'. The last glyph taken is 'a' + 9 = 'j'.
    EXPECT_EQ(out.strips, 10);
    ASSERT_EQ(out.glyphs.size(), 10u);
    EXPECT_EQ(out.glyphs.back().code, 'j');
}

TEST(FontSheet, SizesThatDoNotMatchTheBytesAreRefused)
{
    // Sixteen bytes, exactly enough for 4 rows of 4.
    std::vector<uint8_t> pixels(16, 0);
    const uint8_t chars[] = {'a'};
    SFontSheet out;
    EXPECT_EQ(ReadFontSheet(pixels.data(), pixels.size(), 0, 4, 4, chars, 1, out), SheetError::BadSize);
    EXPECT_EQ(ReadFontSheet(pixels.data(), pixels.size(), 4, -1, 4, chars, 1, out), SheetError::BadSize);
    // A width of 8 does not fit into rows of 4 bytes.
    EXPECT_EQ(ReadFontSheet(pixels.data(), pixels.size(), 8, 2, 4, chars, 1, out), SheetError::BadSize);
    // Five rows of 4 bytes need 20, and 16 are there.
    EXPECT_EQ(ReadFontSheet(pixels.data(), pixels.size(), 4, 5, 4, chars, 1, out), SheetError::Truncated);
    EXPECT_EQ(ReadFontSheet(nullptr, 0, 4, 4, 4, chars, 1, out), SheetError::Truncated);
    // The size fits, but a blank picture has no baseline, so the answer is NoMarker even with a
    // null character list.
    EXPECT_EQ(ReadFontSheet(pixels.data(), pixels.size(), 4, 4, 4, nullptr, 5, out), SheetError::NoMarker);
}

} // namespace
