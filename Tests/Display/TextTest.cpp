// SPDX-License-Identifier: GPL-3.0-or-later
// Text objects: line breaking and layout with a test face of fixed advances,
// word hit tests at their half-space edges, rendering into the picture in
// both background modes, the highlight face, words, the text layer of the
// composition, and a short string in one of our own faces against its
// golden bitmap.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/CText.h"
#include "Engine/Display/CTextList.h"
#include "Engine/Display/TextCalls.h"
#include "Platform/FontFile.h"
#include "Platform/Files.h"
#include "Platform/Fonts.h"
#include "SpriteFixture.h"
#include "Support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using platform::FontFace;
using platform::FontGlyph;

// A glyph `inkWidth` columns wide over the whole cell, `advance` apart.
FontGlyph Glyph(uint8_t code, int advance, int inkWidth, int height)
{
    FontGlyph g;
    g.code = code;
    g.advance = int16_t(advance);
    g.width = uint16_t(inkWidth);
    g.height = uint16_t(inkWidth ? height : 0);
    g.bits.assign(g.RowBytes() * g.height, 0);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < inkWidth; ++x)
            g.bits[size_t(y) * g.RowBytes() + size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
    return g;
}

// Cell 10 (ascent 8, descent 2), external leading 1; every character 5
// wide with 4 columns of ink, the space 3, the bullet 4. The bold face's
// characters are 6 wide and all ink.
FontFace FixedFace(const std::string& name, bool bold)
{
    FontFace face;
    face.name = name;
    face.nominalHeight = 15;
    face.nominalWidth = 6;
    face.weight = int16_t(bold ? 700 : 400);
    face.ascent = 8;
    face.descent = 2;
    face.externalLeading = 1;
    face.averageWidth = 5;
    face.maxWidth = 6;
    face.glyphs.push_back(Glyph(31, 4, 4, 10));
    face.glyphs.push_back(Glyph(' ', 3, 0, 10));
    for (int c = '!'; c <= 0x7F; ++c)
        face.glyphs.push_back(bold ? Glyph(uint8_t(c), 6, 6, 10) : Glyph(uint8_t(c), 5, 4, 10));
    face.defaultChar = 0x7F;
    face.breakChar = ' ';
    face.BuildIndex();
    return face;
}

class TextFixture : public displaytest::SpriteFixture {
protected:
    void SetUp() override
    {
        resfile::CResFileWriter writer;
        Open(writer);
        platform::FontFileData font;
        font.faces = {FixedFace("FONTSYS", false), FixedFace("FONT0015", false), FixedFace("FONT0016", true)};
        std::string error;
        const std::vector<uint8_t> bytes = platform::SerializeFontFile(font, &error);
        ASSERT_FALSE(bytes.empty()) << error;
        fontFile = folder / "TESTFONT.FON";
        ASSERT_EQ(platform::WriteFileAtomically(fontFile, bytes.data(), bytes.size()), platform::WriteResult::Ok);
        ASSERT_EQ(platform::AddFontResource(fontFile), 3);
        TextDefaults() = STextDefaults{};
    }
    void TearDown() override
    {
        platform::RemoveFontResource(fontFile);
        TextDefaults() = STextDefaults{};
    }
    static platform::Font Fixed() { return CText::GetFont(0); }
    // Whether pixel (x, y) of the picture is the text's ink.
    static bool Ink(const CText& t, int x, int y, uint8_t foreground)
    {
        const CSprite& p = t.GetPicture();
        return p.GetSpriteBits()[size_t(y) * p.GetSpriteRowBytes() + x] == foreground;
    }
    int32_t Foreground() const { return display.FindNearestPaletteIndex(0x000000, 10, 245); }

    fs::path fontFile;
};

std::vector<std::string> Lines(const std::string& text, int width)
{
    std::vector<CText::SLine> lines;
    EXPECT_TRUE(CText::BreakIntoLines(CText::GetFont(0), text, width, lines));
    std::vector<std::string> out;
    for (const auto& l : lines)
        out.push_back(l.text);
    return out;
}

TEST_F(TextFixture, LinesBreakAtSpacesAndAtCrOrLfOnlyWhenTheTextDoesNotFitWhole)
{
    ASSERT_TRUE(Fixed().HasFace());
    ASSERT_EQ(Fixed().Extent("abc def").width, 33);
    const struct {
        const char* text;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        {"abc def", 100, {"abc def"}},
        {"abc def", 33, {"abc def"}},
        {"abc def", 32, {"abc", "def"}},
        {"abc def ghi", 40, {"abc def", "ghi"}},
        // A break that fits stays in the line; a longer text breaks at it.
        {"abc\ndef", 100, {"abc\ndef"}},
        {"abc\ndef", 30, {"abc", "def"}},
        {"ab cd\nef", 20, {"ab", "cd", "ef"}},
        // CR then LF: one is skipped, the other makes an empty line when
        // what follows does not fit whole.
        {"abc\r\ndef", 18, {"abc", "", "def"}},
        // A word wider than the box keeps a line of its own.
        {"abcdefgh ij", 20, {"abcdefgh", "ij"}},
        {"ab abcdefgh", 20, {"ab", "abcdefgh"}},
        // Spaces at a break are dropped.
        {"abc    def", 20, {"abc", "def"}},
        {"abc ", 15, {"abc"}},
        {"", 10, {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Lines(c.text, c.width), c.lines) << '"' << c.text << "\" in " << c.width;
}

TEST_F(TextFixture, LinesArePlacedByTheLayoutFlags)
{
    // Line height 11, character height 10; "abc def" is 33 wide.
    const struct {
        int32_t flags;
        int width;
        std::vector<std::pair<int, int>> at; // x, y of each line
    } cases[] = {
        {0, 100, {{33, 19}}},
        {kTextAlignRight, 100, {{67, 19}}},
        {kTextAlignLeft | kTextAlignTop, 100, {{0, 0}}},
        {kTextAlignBottom, 100, {{33, 40}}},
        // Two lines of 15: centred as a block of 22, or stacked on the bottom.
        {0, 20, {{2, 14}, {2, 25}}},
        {kTextAlignBottom | kTextAlignRight, 20, {{5, 29}, {5, 40}}},
        {kTextAlignTop, 20, {{2, 0}, {2, 11}}},
    };
    for (const auto& c : cases) {
        CText text("abc def", c.width, 50, 0, 0, c.flags);
        ASSERT_EQ(text.GetLines().size(), c.at.size()) << c.flags;
        for (size_t i = 0; i < c.at.size(); ++i) {
            EXPECT_EQ(text.GetLines()[i].x, c.at[i].first) << "flags " << c.flags << " line " << i;
            EXPECT_EQ(text.GetLines()[i].y, c.at[i].second) << "flags " << c.flags << " line " << i;
        }
    }
    // More lines than fit: the centred block starts above the top.
    CText tall("aa bb cc dd ee", 12, 20, 0, 0, 0);
    ASSERT_EQ(tall.GetLineCount(), 5);
    EXPECT_EQ(tall.GetLines()[0].y, (20 - 55) / 2);
    EXPECT_LT(tall.GetLines()[0].y, 0);
}

TEST_F(TextFixture, ABulletLeadsTheFirstLineAndIndentsTheOthersWhenLeftAligned)
{
    CText text("", 30, 40, 0, 0, kTextAlignLeft | kTextAlignTop);
    text.SetBullet(true);
    ASSERT_TRUE(text.Render("abc def"));
    ASSERT_EQ(text.GetLines().size(), 2u);
    EXPECT_EQ(text.GetLines()[0].text, std::string("\x1F abc"));
    EXPECT_EQ(text.GetLines()[0].x, 0);
    EXPECT_EQ(text.GetLines()[1].x, 4) << "indented by the bullet";
    EXPECT_EQ(text.GetBulletRect(), (SRect{0, 0, 4, 10}));
    EXPECT_EQ(text.GetLineExtent(), (SRect{0, 0, 22, 21}));
    // The bullet is drawn five rows down; its ink strictly inside its rect
    // is red, the rest of it and the words are the foreground.
    const uint8_t red = uint8_t(display.FindNearestPaletteIndex(0x0000FF, 10, 245));
    const uint8_t fg = uint8_t(Foreground());
    const CSprite& p = text.GetPicture();
    auto at = [&](int x, int y) { return p.GetSpriteBits()[size_t(y) * p.GetSpriteRowBytes() + x]; };
    EXPECT_EQ(at(1, 6), red);
    EXPECT_EQ(at(0, 6), fg) << "on the rect's edge";
    EXPECT_EQ(at(1, 12), fg) << "below the rect";
    EXPECT_EQ(at(1, 3), 0) << "above the bullet's ink";
    EXPECT_EQ(at(4, 0), fg) << "the first word follows at the bullet's width";

    // Centred without flags, the bulleted first line moves left by half
    // the bullet.
    CText centred("", 100, 20, 0, 0, 0);
    centred.SetBullet(true);
    centred.Render("ab");
    ASSERT_EQ(centred.GetLines().size(), 1u);
    EXPECT_EQ(centred.GetLines()[0].x, (100 - 17) / 2 - 2);
}

TEST_F(TextFixture, WordsAreHitUpToHalfASpaceBesideThem)
{
    // "abc def" centred at (33, 19) in a box at (100, 200); half a space 1.
    CText text("abc def", 100, 50, 100, 200, 0);
    const int y = 200 + 19;
    const struct {
        int x, y, word;
    } cases[] = {
        {31, y, -1}, {32, y, 1},  {48, y, 1},      {49, y, 1},      {50, y, 2},
        {67, y, 2},  {68, y, -1}, {40, y + 10, 1}, {40, y + 11, -1}, {40, y - 1, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text.WordIndexAt({100 + c.x, c.y}), c.word) << c.x << "," << c.y - 200;
    EXPECT_TRUE(text.HitTest({100 + 40, y}));
    EXPECT_FALSE(text.HitTest({100 + 40, y - 1}));
    EXPECT_EQ(text.WordIndexAt({99, y}), -1) << "outside the box";

    // Bulleted: the bullet is word 0 from half a space before it to its
    // right edge; the first word starts exactly at its x.
    CText bulleted("", 100, 20, 0, 0, kTextAlignLeft | kTextAlignTop);
    bulleted.SetBullet(true);
    bulleted.Render("ab cd");
    EXPECT_EQ(bulleted.WordIndexAt({0, 2}), 0);
    EXPECT_EQ(bulleted.WordIndexAt({4, 2}), 0);
    EXPECT_EQ(bulleted.WordIndexAt({5, 2}), 1);
    EXPECT_EQ(bulleted.WordIndexAt({4 + 10 + 1, 2}), 1);
    EXPECT_EQ(bulleted.WordIndexAt({4 + 13 - 1, 2}), 2);

    // The list gives the first object with a word there.
    CTextList list;
    CText* below = list.NewText("abc", 100, 50, 0, 0, 0);
    CText* above = list.NewText("abc", 100, 50, 0, 0, 0);
    int32_t word = 0;
    EXPECT_EQ(list.HitTest({50, 22}, &word), below);
    EXPECT_EQ(word, 1);
    EXPECT_EQ(list.HitTest({5, 5}, &word), nullptr);
    EXPECT_EQ(word, -1);
    (void)above;
}

TEST_F(TextFixture, TheBackgroundModeDecidesTransparencyAndFill)
{
    const uint8_t fg = uint8_t(Foreground());
    const uint8_t white = uint8_t(display.FindNearestPaletteIndex(0xFFFFFF, 10, 245));
    CText text("ab", 20, 12, 0, 0, kTextAlignLeft | kTextAlignTop);
    EXPECT_TRUE(text.GetPicture().IsSpriteTransparent());
    EXPECT_TRUE(Ink(text, 0, 0, fg));
    EXPECT_EQ(text.GetPicture().GetSpriteBits()[4], 0) << "the gap between characters";

    ASSERT_TRUE(text.SetMode(kTextModeFilled));
    EXPECT_FALSE(text.GetPicture().IsSpriteTransparent());
    EXPECT_EQ(text.GetPicture().GetSpriteBits()[4], white);
    EXPECT_TRUE(Ink(text, 0, 0, fg));

    ASSERT_TRUE(text.SetMode(1));
    EXPECT_FALSE(text.GetPicture().IsSpriteTransparent());
    EXPECT_EQ(text.GetPicture().GetSpriteBits()[4], 0);

    // Filled, the picture covers what lies under the box on the page.
    text.SetMode(kTextModeFilled);
    COffScreen& page = display.GetWorkPage();
    page.FillBits(77);
    text.Draw(page, nullptr);
    EXPECT_EQ(page.GetPixelXY(4, 0), white);
    EXPECT_EQ(page.GetPixelXY(19, 11), white);
    EXPECT_EQ(page.GetPixelXY(20, 11), 77);
    text.SetMode(kTextModeTransparent);
    page.FillBits(77);
    text.Draw(page, nullptr);
    EXPECT_EQ(page.GetPixelXY(4, 0), 77);
    EXPECT_EQ(page.GetPixelXY(0, 0), fg);
    // A clip that misses the box draws nothing.
    page.FillBits(77);
    const SRect away{100, 100, 120, 120};
    text.Draw(page, &away);
    EXPECT_EQ(page.GetPixelXY(0, 0), 77);
}

TEST_F(TextFixture, AHighlightedRangeIsDrawnInTheNextFace)
{
    const uint8_t fg = uint8_t(Foreground());
    // Regular glyphs leave their fifth column blank; bold ones fill all six.
    // Font 15's highlight face is font 16.
    TextDefaults().fontId = 15;
    CText text("ab cd ef", 100, 10, 0, 0, kTextAlignLeft | kTextAlignTop);
    EXPECT_FALSE(Ink(text, 4, 0, fg));
    ASSERT_TRUE(text.RenderRange(2, 2));
    // "ab" regular (13 with its space), then "cd" bold from x 13.
    EXPECT_FALSE(Ink(text, 4, 0, fg));
    EXPECT_TRUE(Ink(text, 13 + 4, 0, fg));
    EXPECT_TRUE(Ink(text, 13 + 5, 0, fg));
    // "ef" follows the bold word and its space: 13 + 12 + 3.
    EXPECT_TRUE(Ink(text, 28, 0, fg));
    EXPECT_FALSE(Ink(text, 28 + 4, 0, fg));
    // First after last highlights nothing, and 0, 0 clears it.
    text.RenderRange(3, 2);
    EXPECT_FALSE(Ink(text, 13 + 4, 0, fg));
    text.RenderRange(1, 3);
    text.RenderRange(0, 0);
    EXPECT_FALSE(Ink(text, 4, 0, fg));
    EXPECT_EQ(text.GetString(), "ab cd ef");
}

TEST_F(TextFixture, WordsAreRunsOfNonSpacesAndCopiesNeverPassTheBuffer)
{
    CText text("one  two\r\nthree", 200, 20, 0, 0, 0);
    EXPECT_EQ(text.CountWords(), 3);
    EXPECT_EQ(text.GetWord(2), "two");
    EXPECT_EQ(text.GetWord(3), "three");
    EXPECT_EQ(text.GetWord(0), "");
    EXPECT_EQ(text.GetWord(4), "");
    char small[4];
    std::memset(small, 'x', sizeof small);
    text.GetWord(3, small, sizeof small);
    EXPECT_STREQ(small, "thr");
    char one[1] = {'x'};
    text.GetWord(1, one, 1);
    EXPECT_EQ(one[0], '\0');
    CText spaces("   ", 50, 20, 0, 0, 0);
    EXPECT_EQ(spaces.CountWords(), 0);
}

TEST_F(TextFixture, AnUnknownFontIdDrawsWithTheDefaultFace)
{
    platform::SetSystemFontFile(fs::path(ZARAVI_TEST_DATA_DIR) / "SYSTEM.FON");
    EXPECT_FALSE(CText::IsKnownFontId(99));
    EXPECT_TRUE(CText::GetFont(99).HasFace());
    EXPECT_EQ(CText::GetFont(99).FaceName(), platform::DefaultFont().FaceName());
    TextDefaults().fontId = 99;
    CText text("Hi", 60, 30, 0, 0, 0);
    int ink = 0;
    const CSprite& p = text.GetPicture();
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x)
            ink += p.GetSpriteBits()[size_t(y) * p.GetSpriteRowBytes() + x] != 0;
    EXPECT_GT(ink, 0);
    platform::SetSystemFontFile({});
}

TEST_F(TextFixture, TheProceduralCallsKeepTheLayerAndTheDirtyListUpToDate)
{
    display.GetBackgroundPage().FillBits(50);
    display.ValidRect(static_cast<const SRect*>(nullptr));
    SetDefaultTextColors(2, 14, 0);
    EXPECT_EQ(GetTextLineHeight(), 11);
    EXPECT_EQ(MeasureText("abc def"), 33);
    CText* text = NewText("ab", CRect16(10, 20, 40, 30), kTextAlignLeft | kTextAlignTop);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(display.GetDirtyList()->GetIntersection({0, 0, 640, 480}), (SRect{10, 20, 40, 30}));
    display.UpdateScreen(display.GetDirtyList(), 5);
    const uint8_t red = uint8_t(display.FindNearestPaletteIndex(0x0000FF, 10, 245));
    const uint8_t white = uint8_t(display.FindNearestPaletteIndex(0xFFFFFF, 10, 245));
    EXPECT_EQ(display.GetWorkPage().GetPixelXY(10, 20), red);
    EXPECT_EQ(display.GetWorkPage().GetPixelXY(14, 20), white);
    EXPECT_EQ(display.GetWorkPage().GetPixelXY(40, 20), 0) << "outside the dirty rectangles";

    // A click finds the word; a press beside it finds none.
    int16_t word = 0;
    EXPECT_EQ(display.TextHit(CPoint16(12, 22), &word), text);
    EXPECT_EQ(word, 1);
    intptr_t found = 0;
    EXPECT_TRUE(display.FindAt(CCoreDisplayPort::kText, CPoint16(12, 22), &found));
    EXPECT_EQ(reinterpret_cast<CText*>(found), text);

    MoveText(text, 100, 0);
    EXPECT_EQ(text->GetBounds(), (SRect{110, 20, 140, 30}));
    EXPECT_EQ(display.GetDirtyList()->GetIntersection({0, 0, 640, 480}), (SRect{10, 20, 140, 30}));
    display.UpdateScreen(display.GetDirtyList(), 5);
    EXPECT_EQ(display.GetWorkPage().GetPixelXY(10, 20), 50);
    EXPECT_EQ(display.GetWorkPage().GetPixelXY(110, 20), red);

    SetTextRect(text, CRect16(0, 0, 20, 10));
    EXPECT_EQ(text->GetBounds(), (SRect{0, 0, 20, 10}));
    EXPECT_EQ(CountTextWords(text), 1);
    char buffer[8];
    GetTextWord(text, 1, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "ab");
    SetTextUserValue(text, 42);
    EXPECT_EQ(text->GetUserValue(), 42);

    DeleteText(text);
    EXPECT_EQ(display.GetTextList()->GetCount(), 0u);
    // Boxes of no size, or turned inside out, draw nothing and break nothing.
    CText* flat = NewText("ab", CRect16(30, 30, 30, 40), 0);
    CText* inverted = NewText("ab", CRect16(50, 50, 40, 40), 0);
    ASSERT_NE(flat, nullptr);
    ASSERT_NE(inverted, nullptr);
    display.UpdateScreen(display.GetDirtyList(), 5);
    EXPECT_EQ(inverted->WordIndexAt({45, 45}), -1);
    DeleteText(flat);
    DeleteText(inverted);
    // A bullet with no words takes no click.
    CText* bulletOnly = NewText("", CRect16(0, 0, 100, 20), kTextAlignLeft | kTextAlignTop);
    SetTextBullet(bulletOnly, true);
    SetTextString(bulletOnly, " ");
    EXPECT_EQ(bulletOnly->WordIndexAt({1, 2}), 0);
    EXPECT_EQ(display.TextHit(CPoint16(1, 2), &word), nullptr);
    EXPECT_EQ(word, -1);
    DeleteText(bulletOnly);
    // A pointer that is no longer a text object does nothing.
    SetTextString(text, "x");
    EXPECT_EQ(CountTextWords(text), 0);
    DeleteText(nullptr);
}

TEST_F(TextFixture, ASuspendedModuleKeepsItsTextsAndModuleExitDeletesThem)
{
    CText* kept = NewText("ab", CRect16(0, 0, 20, 10), 0);
    auto saved = display.SaveDisplayContext();
    EXPECT_EQ(display.GetTextList()->GetCount(), 0u);
    NewText("cd", CRect16(0, 0, 20, 10), 0);
    display.RestoreDisplayContext(std::move(saved));
    ASSERT_EQ(display.GetTextList()->GetCount(), 1u);
    EXPECT_EQ(display.GetTextList()->GetAt(0), kept);
    EXPECT_EQ(display.GetLayer(ELayer::kTextObjects), display.GetTextList());
    display.DeleteAllTexts();
    EXPECT_EQ(display.GetTextList()->GetCount(), 0u);
    // Module entry's defaults.
    display.SetTextDefaults(0, 14, 4);
    EXPECT_EQ(TextDefaults().foreground, 0x000000u);
    EXPECT_EQ(TextDefaults().background, 0xFFFFFFu);
    EXPECT_EQ(TextDefaults().mode, 4);
}

// "Hi" in our 15-pixel face (FONT0015), left and top aligned: '#' ink.
TEST(TextGolden, AShortStringInOurFaceMatchesItsBitmap)
{
    const fs::path file = fs::path(ZARAVI_TEST_DATA_DIR) / "BRVLFNT1.FON";
    ASSERT_GT(platform::AddFontResource(file), 0);
    TextDefaults() = STextDefaults{};
    TextDefaults().fontId = 15;
    CText text("Hi", 14, 15, 0, 0, kTextAlignLeft | kTextAlignTop);
    std::string got;
    const CSprite& p = text.GetPicture();
    for (int y = 0; y < 15; ++y) {
        for (int x = 0; x < 14; ++x)
            got += p.GetSpriteBits()[size_t(y) * p.GetSpriteRowBytes() + x] != 0 ? '#' : '.';
        got += '\n';
    }
    platform::RemoveFontResource(file);
    TextDefaults() = STextDefaults{};
    const std::string golden =
        "..............\n"
        "..............\n"
        "...........#..\n"
        ".#......#.....\n"
        ".#......#.....\n"
        ".#......#..#..\n"
        ".#......#..#..\n"
        ".########..#..\n"
        ".#......#..#..\n"
        ".#......#..#..\n"
        ".#......#..#..\n"
        ".#......#..#..\n"
        "..............\n"
        "..............\n"
        "..............\n";
    EXPECT_EQ(got, golden) << got;
}

} // namespace
