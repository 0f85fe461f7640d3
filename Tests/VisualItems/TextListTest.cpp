// SPDX-License-Identifier: GPL-3.0-or-later
// Scrollable text lists on a running engine with the test font: lines
// loaded from string lists, rows refilled as the list scrolls, selection
// by clicks with its highlight, long lines cut with the ellipsis, and the
// list's scroll bar standing for the rows shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScreenFixture.h"
#include "Visual/EDirectorRouting.h"
#include "TextFixture.h"
#include "Visual/EFontRegistry.h"
#include "Visual/EScrollableTextList.h"

namespace {

using screentest::SMouseStep;

constexpr int16_t kArrowPicture = 10; // 12 x 30: three rows of 12 x 10
constexpr int16_t kList = 20;          // 10 lines
constexpr int16_t kLongList = 21;      // 30 lines
constexpr int16_t kDamagedList = 22;   // a count of 500 over 3 strings
constexpr int16_t kLayer = 4;
constexpr uint8_t kHighlight = 77;
const CPoint16 kAt(100, 50);
constexpr int16_t kWidth = 60;
constexpr uint8_t kColours[4] = {20, 30, 31, 32};

std::vector<std::string> Lines(int n)
{
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i)
        lines.push_back(std::string(static_cast<size_t>(1 + i % 3), "ABC"[i % 3]));
    return lines;
}

// A click as the top director routes it: to the enabled item under it.
int16_t Deliver(CPoint16 point)
{
    InstallDirectorRouting();
    EDirector top(nullptr);
    return top.MouseClick(point);
}

class CountingList : public EScrollableTextList {
public:
    using EScrollableTextList::EScrollableTextList;
    void OnSelect(int16_t line) override { selections.push_back(line); }
    std::vector<int16_t> selections;
};

class TextLists : public screentest::ScreenFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(texttest::AddTestFont(writer));
        AddPicture(kArrowPicture, 12, 30, screentest::Pixels(12, 30, [](int, int y) { return 60 + y / 10; }));
        writer.Add(restag::kIST, 1000 + kList, texttest::StringList(Lines(10)));
        writer.Add(restag::kIST, 1000 + kLongList, texttest::StringList(Lines(30)));
        std::vector<uint8_t> damaged = texttest::StringList({"A", "B", "C"});
        damaged[0] = 500 & 0xFF;
        damaged[1] = 500 >> 8;
        writer.Add(restag::kIST, 1000 + kDamagedList, damaged);
        Start();
        mPreviousFonts = EModuleFonts::SetCurrent(&fonts);
        RegisterFont(texttest::kFontId, 12, 1);
        SetDefaultTextColour(kHighlight, 0);
        arrow.Set(kArrowPicture, 3, 1, 12, 10);
    }
    void TearDown() override
    {
        EModuleFonts::SetCurrent(mPreviousFonts);
        ScreenFixture::TearDown();
    }
    std::unique_ptr<CountingList> MakeList(int16_t rows, int16_t frame = 0)
    {
        return std::make_unique<CountingList>(nullptr, kAt, kWidth, rows, texttest::kFontId, kLayer, kColours, arrow,
                                              arrow, CPoint16(1, 0), frame);
    }
    static std::string RowText(const EScrollableTextList& list, int16_t row)
    {
        ETextListItem* item = list.GetRow(row);
        const CEmbedableString& text = item->GetText();
        return std::string(text.GetChars(), static_cast<size_t>(text.GetLength()));
    }
    CPoint16 RowPoint(const EScrollableTextList& list, int16_t row) const
    {
        return CPoint16(kAt.x + 5, kAt.y + row * list.GetRowHeight() + list.GetRowHeight() / 2);
    }

    EModuleFonts fonts;
    SFilmStripDescriptor arrow;

private:
    EModuleFonts* mPreviousFonts = nullptr;
};

TEST_F(TextLists, TenLinesInTwentyThreeRowsLeaveTheRestEmptyAndTheThumbHidden)
{
    auto list = MakeList(23);
    ASSERT_GT(list->GetRowHeight(), 0);
    EXPECT_EQ(list->GetFirstShown(), -1);
    list->LoadStrings(kList, 0);
    EXPECT_EQ(list->GetLineCount(), 10);
    EXPECT_EQ(list->GetFirstShown(), 0);
    EXPECT_EQ(RowText(*list, 0), "A");
    EXPECT_EQ(RowText(*list, 1), "BB");
    EXPECT_EQ(RowText(*list, 9), "A");
    for (int16_t r = 10; r < 23; ++r)
        EXPECT_EQ(RowText(*list, r), "") << r;
    EXPECT_FALSE(list->GetScrollBar()->GetThumb()->IsVisible());
    EXPECT_FALSE(list->GetScrollBar()->GetTrack()->IsEnabled());
    EXPECT_TRUE(list->IsAtStart());
    EXPECT_TRUE(list->IsAtEnd());

    // A click on a row selects its line, on the default text colour.
    EXPECT_EQ(Deliver(RowPoint(*list, 2)), 1);
    EXPECT_EQ(list->GetSelected(), 2);
    EXPECT_EQ(list->selections, (std::vector<int16_t>{2}));
    EXPECT_EQ(list->GetRow(2)->GetBackgroundColour(), kHighlight);
    EXPECT_EQ(list->GetRow(1)->GetBackgroundColour(), 0);
    // The same line again: no second selection.
    EXPECT_EQ(Deliver(RowPoint(*list, 2)), 1);
    EXPECT_EQ(list->selections.size(), 1u);
    // An empty row deselects, transparent pixels and all.
    EXPECT_EQ(Deliver(RowPoint(*list, 15)), 1);
    EXPECT_EQ(list->GetSelected(), -1);
    EXPECT_EQ(list->GetRow(2)->GetBackgroundColour(), 0);
}

TEST_F(TextLists, PagingAndLineStepsRefillTheRows)
{
    auto list = MakeList(23);
    list->LoadStrings(kLongList, -1);
    ASSERT_EQ(list->GetLineCount(), 30);
    struct Step {
        const char* what;
        void (EScrollableTextList::*op)();
        int16_t first;
    } steps[] = {
        {"page forward from the top", &EScrollableTextList::PageForward, 7},
        {"at the end a page stays", &EScrollableTextList::PageForward, 7},
        {"line back", &EScrollableTextList::LineBack, 6},
        {"page back", &EScrollableTextList::PageBack, 0},
        {"line forward", &EScrollableTextList::LineForward, 1},
    };
    for (const Step& s : steps) {
        (list.get()->*s.op)();
        EXPECT_EQ(list->GetFirstShown(), s.first) << s.what;
        EXPECT_EQ(list->GetRow(0)->GetLine(), list->GetLine(s.first)) << s.what;
        EXPECT_EQ(list->GetRow(22)->GetLine(), list->GetLine(static_cast<int16_t>(s.first + 22))) << s.what;
    }
    list->PageForward();
    EXPECT_TRUE(list->IsAtEnd());
    EXPECT_EQ(list->GetRow(22)->GetLine(), list->GetLine(29));
    EXPECT_EQ(list->GetScrollPixels(), 7 * list->GetRowHeight());
    list->SetScrollPixels(static_cast<int16_t>(3 * list->GetRowHeight() + 1));
    EXPECT_EQ(list->GetFirstShown(), 3);
    list->SetScrollPixels(32000);
    EXPECT_EQ(list->GetFirstShown(), 29);
    list->SetScrollPixels(-5);
    EXPECT_EQ(list->GetFirstShown(), 0);
}

TEST_F(TextLists, TheScrollBarStandsForTheRowsShown)
{
    auto list = MakeList(10);
    list->LoadStrings(kLongList, 0);
    ETextListScrollBar* bar = list->GetScrollBar();
    const int16_t h = list->GetRowHeight();
    // The bar right of the rows: the arrows at its ends, the track between
    // them inside the margins.
    EXPECT_EQ(bar->GetBackArrow()->GetLocation(), CPoint16(kAt.x + kWidth, int{kAt.y}));
    EXPECT_EQ(bar->GetForwardArrow()->GetLocation(), CPoint16(kAt.x + kWidth, kAt.y + 10 * h - 10));
    EXPECT_EQ(bar->GetTrackRect(), CRect16(kAt.x + kWidth + 1, kAt.y + 10, kAt.x + kWidth + 11, kAt.y + 10 * h - 10));
    const int16_t track = bar->GetTrackLength();
    EXPECT_EQ(bar->GetThumbLength(), track * 10 / 30);
    EXPECT_TRUE(bar->GetThumb()->IsVisible());
    // The forward arrow steps a line; the thumb offset is first x track / lines.
    PressAt(kAt.x + kWidth + 5, kAt.y + 10 * h - 5, {{static_cast<int16_t>(kAt.x + kWidth + 5), 0, false}});
    EXPECT_EQ(Deliver(CPoint16(kAt.x + kWidth + 5, kAt.y + 10 * h - 5)), 1);
    EXPECT_EQ(list->GetFirstShown(), 1);
    EXPECT_EQ(bar->GetThumbOffset(), track / 30);
    // The track below the thumb pages.
    const CPoint16 below(kAt.x + kWidth + 5, bar->GetTrackRect().bottom - 2);
    PressAt(below.x, below.y, {{below.x, below.y, false}});
    EXPECT_EQ(Deliver(below), 1);
    EXPECT_EQ(list->GetFirstShown(), 10);
    EXPECT_EQ(bar->GetThumbOffset(), 10 * track / 30);
    // Dragging the thumb to the end shows the last lines.
    const CPoint16 thumb(int{below.x}, bar->GetTrackRect().top + bar->GetThumbOffset() + 2);
    PressAt(thumb.x, thumb.y, {{thumb.x, 470, true}, {thumb.x, 470, false}});
    EXPECT_EQ(Deliver(thumb), 1);
    EXPECT_TRUE(list->IsAtEnd());
    EXPECT_TRUE(bar->GetForwardArrow()->IsDisabled());
    EXPECT_EQ(list->GetRow(9)->GetLine(), list->GetLine(29));
}

TEST_F(TextLists, InsertingKeepsTheSelectedStringAndDamagedListsGiveOnlyTheirStrings)
{
    auto list = MakeList(5);
    list->LoadStrings(kDamagedList, 0);
    EXPECT_EQ(list->GetLineCount(), 3) << "a count beyond the strings adds no empty lines";
    EXPECT_EQ(list->Select(1), 1);
    const CString2* selected = list->GetLine(1);
    EXPECT_EQ(list->InsertLine(new CString2("C"), 0), 0);
    EXPECT_EQ(list->GetSelected(), 2);
    EXPECT_EQ(list->GetLine(2), selected);
    EXPECT_EQ(list->InsertLine(new CString2("A"), -1), 4);
    EXPECT_EQ(list->InsertLine(new CString2("B"), 99), 5);
    EXPECT_EQ(list->GetSelected(), 2);
    EXPECT_EQ(list->Select(2), 0);
    EXPECT_EQ(list->Select(40), 0) << "no such line";
    EXPECT_EQ(list->selections, (std::vector<int16_t>{1}));
    EXPECT_EQ(list->Deselect(), 1);
    EXPECT_EQ(list->Deselect(), 0);
    // A list that does not exist adds nothing.
    list->LoadStrings(999, 0);
    EXPECT_EQ(list->GetLineCount(), 6);
}

TEST_F(TextLists, ALineWiderThanItsRowEndsInTheEllipsis)
{
    auto list = MakeList(3, 1);
    // W is 20 wide, A 5, the ellipsis 6, with a spacing of 1; the rows are 60.
    list->InsertLine(new CString2("WWWA"), -1); // 67: cut to "WW" and the ellipsis (48)
    list->InsertLine(new CString2("WWA"), -1);  // 47: fits
    list->InsertLine(new CString2("W"), -1);
    list->Refill();
    const std::string e(1, static_cast<char>(CString2::kEllipsisGlyph));
    EXPECT_EQ(RowText(*list, 0), "WW" + e);
    EXPECT_EQ(RowText(*list, 1), "WWA");
    EXPECT_EQ(RowText(*list, 2), "W");
    // The line itself is kept whole.
    EXPECT_STREQ(list->GetLine(0)->GetChars(), "WWWA");
    // The frame lies behind the rows and the bar, one pixel outside.
    ASSERT_NE(list->GetFrame(), nullptr);
    EXPECT_EQ(list->GetFrame()->GetLocation(), CPoint16(kAt.x - 1, kAt.y - 1));
    EXPECT_EQ(list->GetFrame()->GetBounds().Width(), kWidth + 12 + 2);
}

} // namespace
