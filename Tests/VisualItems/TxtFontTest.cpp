// SPDX-License-Identifier: GPL-3.0-or-later
// Bitmap fonts over a picture and character list of a module file: the
// tables read glyph by glyph, measuring with the embedded codes, drawing in
// the font's own colours, an ink, an opaque cell and clipped at the target's
// edges, pictures in the line, justified blanks, and damaged fonts that are
// refused whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TextFixture.h"
#include "Visual/Base/CString2.h"
#include "Visual/CTxtFont.h"

namespace {

using namespace texttest;

constexpr int16_t kFewerCharacters = 41; // one glyph more than characters
constexpr int16_t kNoPicture = 42;       // a character list without a picture
constexpr int16_t kOpenColumn = 43;      // a glyph column without a separator above it

std::string Skip(int16_t dx)
{
    return std::string{char(0xFE), char(3), char(dx & 0xFF), char(dx >> 8)};
}
std::string Picture(int16_t id, int16_t drop)
{
    return std::string{char(0xFF), char(5), char(drop & 0xFF), char(drop >> 8), char(id & 0xFF), char(id >> 8)};
}

class Fonts : public TextFixture {
protected:
    void SetUp() override
    {
        resfile::CResFileWriter writer;
        fontsheet::SBuiltSheet sheet;
        ASSERT_NO_FATAL_FAILURE(BuildTestSheet(sheet));
        AddFont(writer, kFewerCharacters, sheet.width, sheet.height, sheet.pixels,
                sheet.chars.substr(0, sheet.chars.size() - 1));
        writer.Add(restag::kIST, 1000 + kNoPicture, StringList({sheet.chars}));
        // Every separator pixel above the first glyph's last column goes.
        fontsheet::SFontSheet read;
        const int rowBytes = fontsheet::SheetRowBytes(sheet.width);
        ASSERT_EQ(fontsheet::ReadFontSheet(sheet.pixels.data(), sheet.pixels.size(), sheet.width, sheet.height,
                                           rowBytes, reinterpret_cast<const uint8_t*>(sheet.chars.data()),
                                           sheet.chars.size(), read),
                  fontsheet::SheetError::None);
        const fontsheet::SSheetGlyph& g = read.glyphs[0];
        std::vector<uint8_t> open = sheet.pixels;
        for (int y = 0; y < g.y + g.ascent; ++y)
            if (open[size_t(y * rowBytes + g.x + g.advance - 1)] == kSeparator)
                open[size_t(y * rowBytes + g.x + g.advance - 1)] = 0;
        AddFont(writer, kOpenColumn, sheet.width, sheet.height, open, sheet.chars);
        Open(writer);
    }
    // A target of w x h transparent pixels.
    int16_t Target(int16_t w, int16_t h)
    {
        const int16_t id = CreateSprite(w, h, true);
        EXPECT_GE(id, 0);
        return id;
    }
    static int16_t Measure(const CTxtFont& f, const std::string& s, int16_t* height = nullptr)
    {
        return f.Measure(s.data(), INT16_MAX, int32_t(s.size()), height);
    }
    static void Draw(CTxtFont& f, const std::string& s) { f.DrawText(s.data(), INT16_MAX, int32_t(s.size())); }
};

TEST_F(Fonts, TablesAndDrawingGiveEveryGlyphBack)
{
    CTxtFont font(kFontId, 12, 1);
    ASSERT_TRUE(font.IsUsable());
    EXPECT_EQ(font.GetSizeNumber(), 12);
    EXPECT_EQ(font.GetNativeColour(), kInk);
    EXPECT_EQ(font.GetInkColour(), kInk);
    EXPECT_EQ(font.GetMaxAscent(), 6);
    EXPECT_EQ(font.GetMaxDescent(), 2);
    // 6 above the baseline, the baseline row and 2 below, one row between lines.
    EXPECT_EQ(font.GetLineHeight(), 10);
    for (const STestGlyph& want : TestGlyphs()) {
        SCOPED_TRACE(std::string("glyph ") + std::to_string(want.code));
        const fontsheet::SCodeMetrics& got = font.GetGlyph(want.code);
        ASSERT_TRUE(got.hasGlyph);
        EXPECT_EQ(got.advance, want.advance);
        EXPECT_EQ(got.ascent, want.ascent);
        EXPECT_EQ(got.descent, want.descent);
        EXPECT_EQ(got.height, want.ascent + 1 + want.descent);

        const int16_t target = Target(30, 20);
        font.SetTarget(target);
        font.SetPen(3, 10);
        Draw(font, std::string(1, char(want.code)));
        EXPECT_EQ(font.GetPenX(), 3 + want.advance + 1);
        const SPixels px = ReadSprite(target);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) {
                const int gx = x - 3, gy = y - (10 - want.ascent);
                const bool inside = gx >= 0 && gx < want.advance && gy >= 0 && gy <= want.ascent + want.descent;
                ASSERT_EQ(px.At(x, y), inside ? GlyphPixel(want.code, gx, gy) : 0) << x << "," << y;
            }
        DeleteSprite(target);
    }
    // A character the font lacks draws nothing and advances by the spacing only.
    EXPECT_FALSE(font.HasGlyph('Z'));
    const int16_t target = Target(10, 10);
    font.SetTarget(target);
    font.SetPen(0, 8);
    Draw(font, "Z");
    EXPECT_EQ(font.GetPenX(), 1);
    EXPECT_EQ(ReadSprite(target).Rows().first, -1);
}

TEST_F(Fonts, MeasuringCountsGlyphsCodesAndSpacing)
{
    CTxtFont font(kFontId, 12, 1);
    struct Case {
        std::string text;
        int width;
        int height;
        int descent;
    } cases[] = {
        {"", -1, 0, 0},
        {"A", 5, 7, 0},
        {"AB", 12, 7, 0},
        {"A Z", 10, 7, 0},                                // Z is missing: 0 wide
        {"Ag", 11, 7, 2},
        {"A" + Skip(7) + "B", 20, 7, 0},                  // a skip is dx wide and 0 high
        {"A" + Skip(-3) + "B", 10, 7, 0},
        {"A" + Picture(kPicture, 3), 10, 7, 3},           // a picture counts its width, height and drop
        {"A" + Picture(kTallPicture, -2), 9, 30, 0},
        {"A" + Picture(777, 4), 6, 7, 4},                 // an absent picture takes no room
        {"A" + std::string{char(0xFF), char(40)}, 6, 7, 0}, // a code running past the end stops there
        {"A" + std::string{char(0xFD), char(2), 'x'}, 6, 7, 0}, // 0xFD codes take no room
        {std::string(1, char(0xB0)) + char(0xC9), 14, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int16_t height = -1;
        EXPECT_EQ(Measure(font, c.text, &height), c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(font.MaxDescent(c.text.data(), INT16_MAX, int32_t(c.text.size())), c.descent);
    }
    // The count limits the positions: "AB" counted 1 is "A".
    EXPECT_EQ(font.Measure("AB", 1, 2), 5);
    // The letter spacing of the font is added after every position.
    CTxtFont wide(kFontId, 12, 3);
    EXPECT_EQ(Measure(wide, "AB"), 14);
    EXPECT_EQ(Measure(wide, ""), -3);
}

TEST_F(Fonts, InkColourCellBackgroundAndClipping)
{
    CTxtFont font(kFontId, 12, 1);
    // Another ink turns every glyph pixel into it; the native one keeps both colours.
    int16_t target = Target(10, 10);
    font.SetTarget(target);
    font.SetInkColour(33);
    font.SetPen(0, 7);
    Draw(font, "B");
    SPixels px = ReadSprite(target);
    for (int y = 1; y <= 7; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(px.At(x, y), GlyphPixel('B', x, y - 1) ? 33 : 0);
    font.SetInkColour(font.GetNativeColour());

    // An opaque cell at a baseline nearer the top than the maximum ascent:
    // written from row 0 down to the maximum descent, spacing column included.
    target = Target(10, 12);
    font.SetTarget(target);
    font.SetCellBackground(9);
    font.SetPen(0, 3);
    Draw(font, "C");
    px = ReadSprite(target);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 10; ++x) {
            uint8_t want = 0;
            if (x < 5 && y <= 3 + 2) {
                const int gy = y + 3; // the glyph starts 3 rows above the target
                want = x < 4 && gy < 7 && GlyphPixel('C', x, gy) ? GlyphPixel('C', x, gy) : 9;
            }
            ASSERT_EQ(px.At(x, y), want) << x << "," << y;
        }
    font.SetCellBackground(0);

    // Pen left of the target and glyph above and below it: cut, never wrapped.
    target = Target(4, 4);
    font.SetTarget(target);
    font.SetPen(-2, 2);
    Draw(font, "g");
    px = ReadSprite(target);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const int gx = x + 2, gy = y + 2;
            ASSERT_EQ(px.At(x, y), gx < 5 ? GlyphPixel('g', gx, gy) : 0) << x << "," << y;
        }
}

TEST_F(Fonts, PicturesStandOnTheirDropAndAreClipped)
{
    CTxtFont font(kFontId, 12, 1);
    int16_t target = Target(20, 20);
    font.SetTarget(target);
    font.SetPen(2, 10);
    Draw(font, "A" + Picture(kPicture, 2) + "A");
    // A at 2..6, the picture at 8..11 with its bottom row 2 below the
    // baseline, the second A after it and the spacing.
    EXPECT_EQ(font.GetPenX(), 2 + 5 + 1 + 4 + 1 + 5 + 1);
    SPixels px = ReadSprite(target);
    const SPixels::SSpan cols = px.Columns(0, 20, kPictureInk);
    EXPECT_EQ(cols.first, 8);
    EXPECT_EQ(cols.last, 11);
    const SPixels::SSpan rows = px.Rows(kPictureInk);
    EXPECT_EQ(rows.first, 10 + 2 - 6 + 1);
    EXPECT_EQ(rows.last, 12);

    // Taller than the target: cut at row 0 and at the bottom.
    target = Target(6, 8);
    font.SetTarget(target);
    font.DrawPicture(-1, 20, kTallPicture, 0, false);
    px = ReadSprite(target);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(px.At(x, y), x < 2 ? kPictureInk : 0) << x << "," << y;

    // Without the opaque flag a transparent pixel of the picture leaves the
    // target as it was; with it, it is copied.
    target = Target(10, 6);
    font.SetTarget(target);
    font.DrawPicture(0, 4, kPicture, 0, false); // colour kPictureInk under (1, 1)
    font.DrawPicture(0, 4, kBackground, 0, false);
    EXPECT_EQ(ReadSprite(target).At(1, 1), kPictureInk);
    font.DrawPicture(0, 4, kBackground, 0, true);
    EXPECT_EQ(ReadSprite(target).At(1, 1), 0);
    EXPECT_EQ(ReadSprite(target).At(2, 1), 77);
}

TEST_F(Fonts, JustifiedBlanksShareTheWidthTheLastTakingTheRest)
{
    CTxtFont font(kFontId, 12, 1);
    // "A A A" measures 25; in 30 pixels the two blanks take 11: 5, then 6.
    const std::string text = "A A A";
    const int16_t target = Target(40, 10);
    font.SetTarget(target);
    font.SetPen(0, 7);
    font.DrawJustified(text.data(), 5, 5, 30);
    EXPECT_EQ(font.GetPenX(), 31);
    const SPixels px = ReadSprite(target);
    // Each A's first column: every column of an A holds ink.
    const auto inked = [&px](int x) {
        for (int y = 0; y < 10; ++y)
            if (px.At(x, y) != 0)
                return true;
        return false;
    };
    std::vector<int> starts;
    for (int x = 0; x < 40; ++x)
        if (inked(x) && (x == 0 || !inked(x - 1)))
            starts.push_back(x);
    EXPECT_EQ(starts, (std::vector<int>{0, 12, 25}));

    // Without blanks the range is drawn as it stands.
    font.SetPen(0, 7);
    font.DrawJustified("AB", 2, 2, 30);
    EXPECT_EQ(font.GetPenX(), 13);
}

TEST_F(Fonts, DamagedFontsAreRefusedWholeAndDrawNothing)
{
    for (const int16_t id : {kFewerCharacters, kNoPicture, kOpenColumn, int16_t(99)}) {
        SCOPED_TRACE(id);
        CTxtFont font(id, 12, 1);
        EXPECT_FALSE(font.IsUsable());
        EXPECT_FALSE(font.HasGlyph('A'));
        EXPECT_EQ(font.GetLineHeight(), 0);
        const int16_t target = Target(20, 20);
        font.SetTarget(target);
        font.SetPen(0, 10);
        Draw(font, "AB");
        EXPECT_EQ(font.GetPenX(), 2);
        EXPECT_EQ(ReadSprite(target).Rows().first, -1);
    }
    EXPECT_EQ(CTxtFont(kFewerCharacters, 12, 1).GetSheetError(), fontsheet::SheetError::TooManyGlyphs);
    EXPECT_EQ(CTxtFont(kOpenColumn, 12, 1).GetSheetError(), fontsheet::SheetError::NoTopSeparator);
}

} // namespace
