// SPDX-License-Identifier: GPL-3.0-or-later
// The font kinds: a DejaVu face rasterised into a font picture and its
// character list, read back glyph by glyph through the fonts' own reader;
// where the glyphs stand against the baseline; bad manifest lines.
#include "Engine/Core/CResMgr.h"
#include "Engine/Display/SpriteFormat.h"
#include "Tools/CompiledModules.h"
#include "Tools/FontSheetKind.h"
#include "Visual/Base/FontSheet.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using contenttest::Bytes;
using testsupport::WriteText;

struct FontKinds : contenttest::CompiledModules {};

// A glyph's image as rows of '#' (ink) and '.' (clear).
std::vector<std::string> Image(const spriteres::SSpriteImage& sprite, const fontsheet::SCodeMetrics& g)
{
    std::vector<std::string> rows;
    for (int r = 0; r < g.height; ++r) {
        std::string row;
        for (int c = 0; c < g.advance; ++c) {
            row += sprite.pixels[size_t(g.offset) + size_t(r) * size_t(spriteres::RowBytes(sprite.width)) + size_t(c)]
                       ? '#'
                       : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

int Runs(const std::string& row)
{
    int runs = 0;
    for (size_t i = 0; i < row.size(); ++i) {
        runs += row[i] == '#' && (i == 0 || row[i - 1] != '#');
    }
    return runs;
}

TEST_F(FontKinds, FaceReadsBackGlyphByGlyphStandingOnItsBaseline)
{
    Compile("module 2\nSPR 950 font-sheet Sans 12 ink 25 compress\nIST 950 font-chars\n");
    const Bytes res = Read(2, "SPR", 2950);
    ASSERT_GE(res.size(), 16u);
    EXPECT_LT(int8_t(res[3]), 0) << "stored in the compressed form";
    spriteres::SSpriteImage sprite;
    ASSERT_EQ(spriteres::DecodeSprite(res.data(), res.size(), sprite), spriteres::SpriteError::None);

    const Bytes list = Read(2, "IST", 2950);
    ASSERT_GE(list.size(), 3u);
    EXPECT_EQ(list[0] | list[1] << 8, 1) << "one entry";
    const std::string chars(reinterpret_cast<const char*>(list.data()) + 2);
    EXPECT_EQ(chars, content::FontSheetCharacters());

    fontsheet::SFontSheet sheet;
    ASSERT_EQ(fontsheet::ReadFontSheet(sprite.pixels.data(), sprite.pixels.size(), sprite.width, sprite.height,
                                       spriteres::RowBytes(sprite.width),
                                       reinterpret_cast<const uint8_t*>(chars.data()), chars.size(), sheet),
              fontsheet::SheetError::None);
    ASSERT_EQ(sheet.glyphs.size(), chars.size());
    EXPECT_EQ(sheet.nativeInk, 25);
    EXPECT_EQ(sheet.raiseColour, 0);
    const fontsheet::SFontMetrics m = fontsheet::MetricsOf(sheet);
    const auto& g = [&](char c) { return m.codes[uint8_t(c)]; };

    // Every glyph but the blanks has ink, all of it in the ink colour.
    for (const fontsheet::SSheetGlyph& glyph : sheet.glyphs) {
        const std::vector<std::string> rows = Image(sprite, m.codes[glyph.code]);
        int ink = 0;
        for (const std::string& row : rows) {
            ink += int(std::count(row.begin(), row.end(), '#'));
        }
        EXPECT_EQ(ink == 0, glyph.code == ' ' || glyph.code == 0xA0) << int(glyph.code);
    }

    // Capitals and digits stand on the baseline row at one height; the
    // lowercase x is lower; descenders hang below it, and nothing else does.
    for (const char c : std::string("ABEHKLMNTXZ0123456789")) {
        EXPECT_EQ(g(c).ascent, g('H').ascent) << c;
        EXPECT_EQ(g(c).descent, 0) << c;
        EXPECT_NE(Image(sprite, g(c))[size_t(g(c).ascent)].find('#'), std::string::npos) << c << " on the baseline";
    }
    EXPECT_GE(g('H').ascent, 7);
    EXPECT_LT(g('x').ascent, g('H').ascent - 1);
    EXPECT_EQ(g('x').descent, 0);
    for (const char c : std::string("gjpqy")) {
        EXPECT_GE(g(c).descent, 2) << c;
    }
    // The full stop is only on the baseline; the apostrophe stands high,
    // its image padded down to the baseline row.
    EXPECT_LE(g('.').ascent, 1);
    EXPECT_EQ(g('.').descent, 0);
    const std::vector<std::string> quote = Image(sprite, g('\''));
    EXPECT_EQ(quote.back().find('#'), std::string::npos);
    EXPECT_NE(quote.front().find('#'), std::string::npos);
    // 'H': two stems the whole height and a bar between them.
    const std::vector<std::string> h = Image(sprite, g('H'));
    int bars = 0;
    for (const std::string& row : h) {
        EXPECT_GE(Runs(row), 1);
        bars += Runs(row) == 1 && row.find('#') != row.rfind('#');
    }
    EXPECT_EQ(bars, 1);

    // The pitch is the face's: the cell gives up the letter spacing the
    // fonts add after it (DejaVu Sans 12 advances 'n' by 8 pixels).
    EXPECT_EQ(g('n').advance + content::kFontSheetLetterSpacing, 8);

    // Infinity: two loops side by side, as high as the lowercase letters;
    // the ellipsis: three dots on the baseline row.
    const std::vector<std::string> inf = Image(sprite, g('\xB0'));
    EXPECT_EQ(g('\xB0').descent, 0);
    EXPECT_LE(g('\xB0').ascent, g('x').ascent + 1);
    EXPECT_GE(g('\xB0').advance, 2 * g('0').advance - 2);
    EXPECT_EQ(Runs(inf.front()), 2) << "the tops of two loops";
    EXPECT_EQ(Runs(inf[inf.size() / 2]), 3) << "both outer sides and the crossing";
    EXPECT_EQ(Runs(inf.back()), 2);
    const std::vector<std::string> dots = Image(sprite, g('\xC9'));
    EXPECT_EQ(Runs(dots[size_t(g('\xC9').ascent)]), 3);
    EXPECT_EQ(g('\xC9').descent, 0);

    // Accented capitals come down into the plain text's cell.
    int plainAscent = 0;
    for (int c = 0x20; c < 0x7F; ++c) {
        plainAscent = std::max<int>(plainAscent, m.codes[size_t(c)].ascent);
    }
    EXPECT_EQ(m.maxAscent, plainAscent);
}

TEST_F(FontKinds, SameLineGivesTheSameBytes)
{
    Compile("module 2\nSPR 1 font-sheet Sans-Bold 11 ink 24\nSPR 3 font-sheet Sans-Bold 11 ink 24\n"
            "SPR 4 font-sheet Serif 13 ink 24\n");
    EXPECT_EQ(Read(2, "SPR", 2001), Read(2, "SPR", 2003));
    EXPECT_NE(Read(2, "SPR", 2001), Read(2, "SPR", 2004));
}

TEST_F(FontKinds, BadLinesAreRefusedWithTheirPlace)
{
    const char* const lines[] = {
        "SPR 950 font-sheet Sans 12",              // no ink
        "SPR 950 font-sheet Sans 12 ink",          // ink without a value
        "SPR 950 font-sheet Sans 12 colour 25",    // not 'ink'
        "SPR 950 font-sheet Helvetica 12 ink 25",  // not one of our faces
        "SPR 950 font-sheet Sans 3 ink 25",        // too small to read
        "SPR 950 font-sheet Sans 200 ink 25",      // too large
        "SPR 950 font-sheet Sans twelve ink 25",
        "SPR 950 font-sheet Sans 12 ink 0",        // 0 is the transparent index
        "SPR 950 font-sheet Sans 12 ink 256",
        "IST 950 font-chars Sans",                 // the list takes nothing
    };
    for (const char* line : lines) {
        const std::optional<std::string> error = Refusal(std::string("module 2\n") + line + "\n");
        if (!error) {
            ADD_FAILURE() << "accepted: " << line;
            continue;
        }
        EXPECT_NE(error->find("bad.manifest:2"), std::string::npos) << *error;
    }
}

} // namespace
