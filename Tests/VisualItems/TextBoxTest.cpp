// SPDX-License-Identifier: GPL-3.0-or-later
// Text box layout with the test font (advances A 5, B 6, C 4, blank 3, g 5
// with descent 2, W 20; letter spacing 1; maximum ascent 6, maximum descent
// 2, so the default line gap is 5 and baselines stand 11 rows apart): the
// line table as a table of cases, then what the rendered bitmap shows for
// the alignments, vertical placements, style runs, background, border,
// scrolling and caret points.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/Display/AnimCalls.h"
#include "TextFixture.h"
#include "Visual/Base/CEmbedableString.h"
#include "Visual/CTextBox.h"
#include "Visual/CTxtFont.h"

namespace {

using namespace texttest;

std::string Skip(int16_t dx)
{
    return std::string{char(0xFE), char(3), char(dx & 0xFF), char(dx >> 8)};
}
std::string Picture(int16_t id, int16_t drop)
{
    return std::string{char(0xFF), char(5), char(drop & 0xFF), char(drop >> 8), char(id & 0xFF), char(id >> 8)};
}

struct SLine {
    int start, length, consumed;
    bool operator==(const SLine& o) const
    {
        return start == o.start && length == o.length && consumed == o.consumed;
    }
};
std::ostream& operator<<(std::ostream& os, const SLine& l)
{
    return os << "{" << l.start << "," << l.length << "," << l.consumed << "}";
}

std::vector<SLine> LinesOf(const CTextBox& box)
{
    std::vector<SLine> out;
    for (const STextLine& l : box.GetLines())
        out.push_back({l.start, l.length, l.consumed});
    return out;
}
std::vector<int> BaselinesOf(const CTextBox& box)
{
    std::vector<int> out;
    for (const STextLine& l : box.GetLines())
        out.push_back(l.baseline);
    return out;
}

// Runs of rows that hold ink (first, last).
std::vector<std::pair<int, int>> InkedRowRuns(const SPixels& px, uint8_t colour = 0)
{
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < px.height; ++y) {
        bool any = false;
        for (int x = 0; x < px.width; ++x)
            any = any || (colour == 0 ? px.At(x, y) != 0 : px.At(x, y) == colour);
        if (!any)
            continue;
        if (!runs.empty() && runs.back().second == y - 1)
            runs.back().second = y;
        else
            runs.push_back({y, y});
    }
    return runs;
}

class TextBoxes : public TextFixture {
protected:
    void SetUp() override
    {
        TextFixture::SetUp();
        font = std::make_unique<CTxtFont>(kFontId, 12, 1);
        ASSERT_TRUE(font->IsUsable());
    }
    void TearDown() override
    {
        box.reset();
        font.reset();
        TextFixture::TearDown();
    }
    // A fixed box of w x h; adjust changes the options before it is made.
    template <typename F>
    CTextBox& Make(const std::string& s, int w, int h, int align, F adjust)
    {
        box.reset();
        text.Assign(s.data(), int16_t(s.size()));
        rect = CRect16(0, 0, w, h);
        STextBoxOptions o;
        o.text = &text;
        o.font = font.get();
        o.rect = &rect;
        o.alignment = int16_t(align);
        adjust(o);
        box = std::make_unique<CTextBox>(o);
        return *box;
    }
    CTextBox& Make(const std::string& s, int w, int h = 40, int align = 0x11)
    {
        return Make(s, w, h, align, [](STextBoxOptions&) {});
    }
    SPixels Bitmap() const { return ReadSprite(box->GetBitmap()); }

    std::unique_ptr<CTxtFont> font;
    CEmbedableString text;
    CRect16 rect;
    std::unique_ptr<CTextBox> box;
};

TEST_F(TextBoxes, LineBreaksAsATable)
{
    struct Case {
        const char* name;
        std::string text;
        int width;
        int margin;
        bool skip;
        std::vector<SLine> lines;
    } cases[] = {
        {"fits exactly", "A B", 16, 0, true, {{0, 3, 3}}},
        {"one pixel short breaks after the blank", "A B", 15, 0, true, {{0, 1, 3}, {2, 1, 1}}},
        {"margins count twice", "A B", 20, 2, true, {{0, 3, 3}}},
        {"margins one short", "A B", 19, 2, true, {{0, 1, 3}, {2, 1, 1}}},
        {"a long word breaks where it stops fitting", "AAAA", 12, 0, true, {{0, 2, 3}, {2, 2, 2}}},
        {"a character wider than the box stands alone", "AWA", 10, 0, true, {{0, 1, 2}, {1, 1, 1}, {2, 1, 1}}},
        {"a wide character at the end leaves no empty line", "AW", 10, 0, true, {{0, 1, 2}, {1, 1, 1}}},
        {"line feed", "A\nB", 40, 0, true, {{0, 1, 2}, {2, 1, 1}}},
        {"return and line feed end two lines", "A\r\nB", 40, 0, true, {{0, 1, 2}, {2, 0, 1}, {3, 1, 1}}},
        {"a final break leaves an empty line at the start of the one ended", "A\n", 40, 0, true,
         {{0, 1, 2}, {0, 0, 0}}},
        {"a final blank that broke the line likewise", "A B ", 16, 0, true, {{0, 3, 4}, {0, 0, 0}}},
        {"trailing blanks are not drawn", "A B ", 30, 0, true, {{0, 3, 4}}},
        {"leading blanks skipped", "  A", 40, 0, true, {{2, 1, 1}}},
        {"leading blanks kept", "  A", 40, 0, false, {{0, 3, 3}}},
        {"blanks after a break skipped", "A   B", 10, 0, true, {{0, 1, 3}, {4, 1, 1}}},
        {"blanks after a break kept", "A   B", 10, 0, false, {{0, 1, 3}, {3, 2, 2}}},
        {"the blank that broke a line is on neither", "AB CB", 13, 0, false, {{0, 2, 3}, {3, 2, 2}}},
        {"codes are one position each", "A" + Skip(10) + "B", 22, 0, true, {{0, 2, 3}, {5, 1, 1}}},
        {"pictures take their width", "A" + Picture(kPicture, 0) + "B", 16, 0, true, {{0, 2, 3}, {7, 1, 1}}},
        {"a code running past the end stops there", "A" + std::string{char(0xFF), char(40), 'x'}, 100, 0, true,
         {{0, 2, 2}}},
        {"a lone code byte at the end", std::string("A") + char(0xFE), 100, 0, true, {{0, 2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTextBox& b = Make(c.text, c.width, 40, 0x11, [&](STextBoxOptions& o) { o.margins = CPoint16(c.margin, 0); });
        b.Refresh(c.skip);
        EXPECT_EQ(LinesOf(b), c.lines);
        std::vector<int> baselines;
        for (size_t i = 0; i < c.lines.size(); ++i)
            baselines.push_back(6 + 11 * int(i));
        EXPECT_EQ(BaselinesOf(b), baselines);
    }
}

TEST_F(TextBoxes, EmptyTextGivesABlankBitmapOfTheBoxAndNoLines)
{
    CTextBox& b = Make("", 30, 20);
    EXPECT_EQ(b.GetLineCount(), 0);
    const SPixels px = Bitmap();
    EXPECT_EQ(px.width, 30);
    EXPECT_EQ(px.height, 20);
    EXPECT_EQ(px.Rows().first, -1);
}

TEST_F(TextBoxes, HorizontalAlignments)
{
    struct Case {
        const char* name;
        std::string text;
        int align;
        int first; // first and last inked column
        int last;
    } cases[] = {
        {"left", "AB", kTextAlignLeft, 3, 3 + 11},
        {"no flag is left", "AB", 0, 3, 3 + 11},
        {"right", "AB", kTextAlignRight, 40 - 3 - 12, 40 - 3 - 1},
        {"centred", "AB", kTextAlignCentre, 20 - 6, 20 - 6 + 11},
        {"the first flag rules", "AB", kTextAlignRight | kTextAlignCentre, 25, 36},
        {"justified fills the width", "A B", kTextAlignJustify, 3, 36},
        {"justified without blanks stays left", "AB", kTextAlignJustify, 3, 3 + 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.text, 40, 20, c.align | kTextAlignTop, [](STextBoxOptions& o) { o.margins = CPoint16(3, 0); });
        const SPixels::SSpan cols = Bitmap().Columns(0, 20);
        EXPECT_EQ(cols.first, c.first);
        EXPECT_EQ(cols.last, c.last);
    }
    // Every line of a justified text is justified, the last one too.
    Make("A B\nB A", 40, 30, kTextAlignJustify, [](STextBoxOptions&) {});
    const SPixels px = Bitmap();
    EXPECT_EQ(px.Columns(0, 7).last, 39);
    EXPECT_EQ(px.Columns(11, 18).last, 39);
}

TEST_F(TextBoxes, VerticalPlacementBottomMiddleAndSpread)
{
    // The box is 40 rows; the A glyph stands from its baseline - 6 to it.
    struct Case {
        const char* name;
        std::string text;
        int align;
        std::vector<int> baselines;
    } cases[] = {
        {"top", "A", kTextAlignTop, {6}},
        {"bottom", "A", kTextAlignBottom, {37}},
        {"middle", "A", kTextAlignMiddle, {6 + 15}},
        // One line alone takes the whole gap: it stands at the bottom.
        {"spread, one line", "A", kTextAlignSpread, {37}},
        {"spread, two lines", "A\nA", kTextAlignSpread, {6, 37}},
        // gap 9 over two steps: the middle line moves trunc(4.5 + 0.5) = 5.
        {"spread, three lines", "A\nA\nA", kTextAlignSpread, {6, 22, 37}},
        {"bottom, two lines", "A\nA", kTextAlignBottom, {26, 37}},
        {"the first vertical flag rules", "A", kTextAlignBottom | kTextAlignMiddle, {37}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.text, 20, 40, kTextAlignLeft | c.align);
        std::vector<std::pair<int, int>> want;
        for (const int b : c.baselines)
            want.push_back({b - 6, b});
        EXPECT_EQ(InkedRowRuns(Bitmap()), want);
    }
    // A text taller than the box is not moved.
    Make("A\nA\nA\nA", 20, 40, kTextAlignLeft | kTextAlignBottom);
    EXPECT_EQ(InkedRowRuns(Bitmap()).front().first, 0);
}

TEST_F(TextBoxes, PicturesAndSkipsInTheLine)
{
    // A picture whose part above its drop does not fit pushes its line
    // down, and every later line with it.
    Make("A" + Picture(kTallPicture, 0) + "\nA", 40, 80);
    EXPECT_EQ(BaselinesOf(*box), (std::vector<int>{30, 41}));
    // A picture dropping below the font's descent pushes the next lines by
    // the difference.
    Make("A" + Picture(kPicture, 5) + "\nA\nA", 40, 80);
    EXPECT_EQ(BaselinesOf(*box), (std::vector<int>{6, 20, 31}));
    // On a later line the room above is the line gap and the line above.
    Make("A\nA" + Picture(kTallPicture, 0), 40, 80);
    EXPECT_EQ(BaselinesOf(*box), (std::vector<int>{6, 41}));

    // Drawn where the pen stands, bottom row drop rows below the baseline.
    Make("A" + Picture(kPicture, 2) + "B", 40, 20);
    SPixels px = Bitmap();
    EXPECT_EQ(px.Columns(0, 20, kPictureInk).first, 6);
    EXPECT_EQ(px.Columns(0, 20, kPictureInk).last, 9);
    EXPECT_EQ(InkedRowRuns(px, kPictureInk), (std::vector<std::pair<int, int>>{{6 + 2 - 5, 6 + 2}}));
    EXPECT_EQ(px.Columns(0, 20).last, 11 + 5); // B after the picture and the spacing

    // A skip moves the pen on by its dx.
    Make("A" + Skip(10) + "B", 40, 20);
    px = Bitmap();
    EXPECT_EQ(px.Columns(0, 20).last, 5 + 1 + 10 + 1 + 5);
}

TEST_F(TextBoxes, GrowingHeightAndSizeToText)
{
    text.Assign("A\ng");
    STextBoxOptions o;
    o.text = &text;
    o.font = font.get();
    o.fixedWidth = 40;
    o.margins = CPoint16(0, 2);
    box = std::make_unique<CTextBox>(o);
    EXPECT_EQ(box->GetSizeMode(), CTextBox::kFixedWidth);
    // Last baseline 2 + 6 + 11, its descent 2, one row, the margin.
    EXPECT_EQ(box->GetBounds(), CRect16(0, 0, 40, 19 + 2 + 1 + 2));
    EXPECT_EQ(Bitmap().height, 24);

    text.Assign("AB");
    o.fixedWidth = -1;
    o.margins = CPoint16(2, 1);
    box = std::make_unique<CTextBox>(o);
    EXPECT_EQ(box->GetSizeMode(), CTextBox::kSizeToText);
    EXPECT_EQ(box->GetBounds(), CRect16(0, 0, 12 + 4, 10 + 2));
    // A refresh sizes it to the text alone and draws it as one line.
    text.Assign("ABA");
    box->Refresh(true);
    EXPECT_EQ(box->GetBounds(), CRect16(0, 0, 18, 7));
    EXPECT_EQ(box->GetLineCount(), 0);
    EXPECT_EQ(Bitmap().Columns(0, 7).last, 17);
}

TEST_F(TextBoxes, BackgroundPictureColourAndBorder)
{
    // A border of 10 on a 12 x 30 box is lowered to 6 and fills it.
    Make("", 12, 30, 0x11, [](STextBoxOptions& o) {
        o.borderWidth = 10;
        o.borderColour = 5;
        o.backgroundColour = 7;
    });
    EXPECT_EQ(box->GetBorderWidth(), 6);
    SPixels px = Bitmap();
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(px.At(x, y), 5) << x << "," << y;

    // One frame, the background inside it, the text over the background.
    Make("C", 8, 12, 0x11, [](STextBoxOptions& o) {
        o.borderWidth = 1;
        o.borderColour = 5;
        o.backgroundColour = 7;
        o.margins = CPoint16(1, 1);
    });
    px = Bitmap();
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool frame = x == 0 || y == 0 || x == 7 || y == 11;
            uint8_t want = frame ? 5 : 7;
            if (!frame && x >= 1 && x < 5 && y >= 1 && y <= 7 && GlyphPixel('C', x - 1, y - 1))
                want = GlyphPixel('C', x - 1, y - 1);
            ASSERT_EQ(px.At(x, y), want) << x << "," << y;
        }

    // A background picture is copied whole, its transparent pixels too.
    Make("", 12, 8, 0x11, [](STextBoxOptions& o) {
        o.backgroundPicture = kBackground;
        o.backgroundPicturePosition = CPoint16(1, 1);
    });
    px = Bitmap();
    EXPECT_EQ(px.At(0, 0), 0);
    EXPECT_EQ(px.At(1, 1), 77);
    EXPECT_EQ(px.At(2, 2), 0);
    EXPECT_EQ(px.At(8, 5), 77);
    EXPECT_EQ(px.At(9, 5), 0);

    // A text colour draws the glyphs in it and leaves the font's ink alone.
    Make("B", 10, 10, 0x11, [](STextBoxOptions& o) { o.textColour = 33; });
    EXPECT_EQ(Bitmap().Columns(0, 10, 33).first, 0);
    EXPECT_EQ(Bitmap().Columns(0, 10, kInk).first, -1);
    EXPECT_EQ(font->GetInkColour(), kInk);
}

TEST_F(TextBoxes, RefreshReusesTheBitmapUntilTheSizeChanges)
{
    CTextBox& b = Make("AB", 30, 12);
    const int16_t first = b.GetBitmap();
    text.Assign("C");
    b.Refresh(true);
    EXPECT_EQ(b.GetBitmap(), first);
    // The old text is gone: only C's four columns hold ink.
    EXPECT_EQ(Bitmap().Columns(0, 12).last, 3);
    b.SetBoundsSize(20, 12);
    b.Refresh(true);
    EXPECT_NE(b.GetBitmap(), first);
    EXPECT_EQ(Bitmap().width, 20);
}

TEST_F(TextBoxes, ScrollingToAFirstVisibleLine)
{
    CTextBox& b = Make("A\nB\nC", 20, 40);
    EXPECT_EQ(b.GetLineCount(), 3);
    EXPECT_EQ(b.SetFirstVisibleLine(0), 0); // already first
    EXPECT_EQ(b.SetFirstVisibleLine(-1), 0);
    EXPECT_EQ(b.SetFirstVisibleLine(4), 0);
    EXPECT_EQ(b.SetFirstVisibleLine(1), 1);
    // B now stands where A stood, C below it.
    EXPECT_EQ(InkedRowRuns(Bitmap()), (std::vector<std::pair<int, int>>{{0, 6}, {11, 17}}));
    EXPECT_EQ(Bitmap().Columns(0, 7).last, 5);
    // The line count itself is accepted and shows nothing.
    EXPECT_EQ(b.SetFirstVisibleLine(3), 1);
    EXPECT_EQ(Bitmap().Rows().first, -1);
    EXPECT_EQ(b.ScrollLines(-10), 1);
    EXPECT_EQ(b.GetFirstVisibleLine(), 0);
    EXPECT_EQ(b.ScrollLines(10), 1);
    EXPECT_EQ(b.GetFirstVisibleLine(), 3);
    EXPECT_EQ(b.ScrollLines(1), 0);
}

TEST_F(TextBoxes, CaretPoints)
{
    // One line: x from the margin by the width before the position (an
    // empty range measures minus the spacing).
    Make("A B", 40, 20, 0x11, [](STextBoxOptions& o) { o.margins = CPoint16(2, 3); });
    EXPECT_EQ(box->CharPositionToPoint(0, false), CPoint16(1, 3));
    EXPECT_EQ(box->CharPositionToPoint(2, false), CPoint16(2 + 9, 3));
    EXPECT_EQ(box->CharPositionToPoint(3, false), CPoint16(2 + 16, 3));
    EXPECT_EQ(box->CharPositionToPoint(4, false), CPoint16(-1, -1));
    EXPECT_EQ(box->CharPositionToPoint(-1, false), CPoint16(-1, -1));
    Make("A B", 40, 20, kTextAlignRight | kTextAlignTop, [](STextBoxOptions& o) { o.margins = CPoint16(2, 0); });
    EXPECT_EQ(box->CharPositionToPoint(1, false), CPoint16(40 - 2 - (16 - 5), 0));
    Make("A B", 40, 20, kTextAlignJustify | kTextAlignTop, [](STextBoxOptions&) {});
    EXPECT_EQ(box->CharPositionToPoint(1, false).x, -1);

    // Lines: "AAAA BB" breaks after the blank.
    Make("AAAA BB", 30, 40);
    ASSERT_EQ(LinesOf(*box), (std::vector<SLine>{{0, 4, 6}, {5, 2, 2}}));
    EXPECT_EQ(box->CharPositionToPoint(4, false), CPoint16(23, 0));
    EXPECT_EQ(box->CharPositionToPoint(6, false), CPoint16(6, 11));
    EXPECT_EQ(box->CharPositionToPoint(7, false), CPoint16(13, 11));
    EXPECT_EQ(box->CharPositionToPoint(4, true), CPoint16(23, 0));
    // A position in the blanks that ended a line goes back to that line.
    Make("A   B", 10, 40);
    ASSERT_EQ(LinesOf(*box), (std::vector<SLine>{{0, 1, 3}, {4, 1, 1}}));
    EXPECT_EQ(box->CharPositionToPoint(2, true), CPoint16(9, 0));
    EXPECT_EQ(box->CharPositionToPoint(4, true), CPoint16(-1, 11));

    // After a final line break the very end stands on the empty last line;
    // a position before it goes back to the line above.
    Make("A\n", 30, 40);
    EXPECT_EQ(box->CharPositionToPoint(2, false), CPoint16(-1, 11));
    EXPECT_EQ(box->CharPositionToPoint(1, false), CPoint16(5, 0));

    // The one-line x of the entry fields, from the box's own position.
    text.Assign("AB");
    STextBoxOptions o;
    o.text = &text;
    o.font = font.get();
    o.rect = &rect;
    rect = CRect16(0, 0, 40, 12);
    o.position = CPoint16(100, 50);
    o.alignment = kTextAlignRight;
    box = std::make_unique<CTextBox>(o);
    EXPECT_EQ(box->CharPositionToX(1), 100 + 28 + 5);
    EXPECT_EQ(GetAnimX(box->GetAnim()), 100);
}

TEST(TextAlign, FlagsAreCompletedAndTheFirstRules)
{
    EXPECT_EQ(CompleteTextAlign(0), 0x11);
    EXPECT_EQ(CompleteTextAlign(0x04), 0x14);
    EXPECT_EQ(CompleteTextAlign(0x40), 0x41);
    EXPECT_EQ(CompleteTextAlign(0x44), 0x44);
    EXPECT_EQ(HorizontalTextAlign(0x0E), kTextAlignRight);
    EXPECT_EQ(VerticalTextAlign(0xC0), kTextAlignMiddle);
    // Not the item alignment, where 2 is centred and 4 right.
    EXPECT_EQ(int(kTextAlignRight), 2);
    EXPECT_EQ(int(kTextAlignCentre), 4);
}

} // namespace
