// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/EScrollableTextList.h"

#include <algorithm>
#include <cmath>

#include "Engine/Core/ResourceCalls.h"
#include "Engine/Core/ResourceId.h"
#include "Engine/Display/BitmapRoutines.h"
#include "Visual/CTextBox.h"
#include "Visual/EFontRegistry.h"
#include "Visual/ETextListEntries.h"

namespace {

constexpr uint8_t kRowAlignment = 0x01 | 0x10; // left, top
constexpr int16_t kFrameFill = 14;             // logical colours
constexpr int16_t kFrameOutline = 15;

} // namespace

// ---- rows ----

ETextListItem::ETextListItem(EScrollableTextList* list, CPoint16 position, int16_t layer, int16_t width,
                             int16_t height, int16_t fontId)
    : EGraphicText(list, position, layer, width, height, fontId, kRowAlignment, 0, CPoint16(0, 0), -1, -1)
{
    SetKeepLeadingBlanks(1);
}

// The whole frame counts, even when the row shows no text: the list needs clicks on blank rows to
// drop its selection.
int16_t ETextListItem::IsClickableAt(CPoint16 point, int16_t) { return GetFrameRect().Contains(point) ? 1 : 0; }

// The row keeps only a pointer to the list's line, which must outlive it or be replaced. Lines are
// compared by address, so new text in the same CString2 would not be picked up.
void ETextListItem::SetLine(const CString2* line)
{
    if (line == mLine)
        return;
    mLine = line;
    if (!line) {
        ClearText();
        return;
    }
    // The cut is made on a copy; the list's own line keeps its full text.
    CString2 copy(*line);
    const int16_t font = GetFontId();
    const CRect16& box = GetTextBox().GetBounds();
    textlist::CutToWidth(copy, box.right - box.left,
                         [font](const CString2& text) -> int32_t { return MeasureText(font, text); });
    SetTextString(copy);
}

void ETextListItem::ClearLine()
{
    mLine = nullptr;
    ClearText();
}

void ETextListItem::SetHighlight(int16_t flag)
{
    mHighlighted = flag != 0;
    SetBackgroundColour(flag ? GetDefaultTextColour() : 0, 0);
}

// ---- the scroll bar ----

namespace {

int16_t CellHeight(const SFilmStripDescriptor& d) { return d.cellHeight; }

int16_t TrackWidth(const SFilmStripDescriptor& back, const SFilmStripDescriptor& forward, CPoint16 margins)
{
    return static_cast<int16_t>(std::max(back.cellWidth, forward.cellWidth) - 2 * margins.x);
}

int16_t TrackHeight(int16_t height, const SFilmStripDescriptor& back, const SFilmStripDescriptor& forward,
                    CPoint16 margins)
{
    return static_cast<int16_t>(height - back.cellHeight - forward.cellHeight - 2 * margins.y);
}

} // namespace

// The given height covers both arrows, the margins and the track between them. With height 120,
// arrows 19 high and a vertical margin of 1, the track starts 20 below the top and is 120 - 19 -
// 19 - 2 = 80 long, and the forward arrow starts at 101.
ETextListScrollBar::ETextListScrollBar(EScrollableTextList* list, int16_t layer, CPoint16 position, int16_t height,
                                       const uint8_t colours[4], const SFilmStripDescriptor& backArrow,
                                       const SFilmStripDescriptor& forwardArrow, CPoint16 margins)
    : EScrollbar(list, kScrollVertical, layer,
                 CPoint16(position.x + margins.x, position.y + CellHeight(backArrow) + margins.y),
                 TrackWidth(backArrow, forwardArrow, margins), TrackHeight(height, backArrow, forwardArrow, margins),
                 colours[0], colours[1], colours[2], colours[3], position, backArrow,
                 CPoint16(int{position.x}, position.y + height - CellHeight(forwardArrow)), forwardArrow, 6, 3),
      mList(list)
{
    // The track is at least a pixel long (the bar keeps it so).
    mPixelsPerUnit = static_cast<double>(height) / std::max<int16_t>(GetTrackLength(), 1);
}

int16_t ETextListScrollBar::IsAtStart() { return mList->IsAtStart(); }
int16_t ETextListScrollBar::IsAtEnd() { return mList->IsAtEnd(); }
void ETextListScrollBar::LineBack() { mList->LineBack(); }
void ETextListScrollBar::LineForward() { mList->LineForward(); }
void ETextListScrollBar::PageBackStep() { mList->PageBack(); }
void ETextListScrollBar::PageForwardStep() { mList->PageForward(); }

// How many times longer the text is than the view: 20 lines in 10 rows give 2.0. When all lines
// fit, or there are no rows, 1.0 keeps the conversions below free of a zero divisor.
double ETextListScrollBar::GetScale()
{
    const int16_t lines = mList->GetLineCount();
    const int16_t rows = mList->GetRowCount();
    return lines > rows && rows > 0 ? static_cast<double>(lines) / rows : 1.0;
}

// Turns a thumb offset into text pixels. With height 120, a track length of 80 and a scale of 2.0,
// one thumb pixel is worth 1.5 * 2.0 = 3 text pixels, so offset 20 gives 60.
void ETextListScrollBar::SetScrollPixels(int16_t thumbOffset)
{
    const double pixels = std::trunc(GetScale() * mPixelsPerUnit * thumbOffset);
    // The clamp must come before the cast, since converting a double outside the int16_t range is
    // undefined.
    mList->SetScrollPixels(static_cast<int16_t>(std::clamp(pixels, -32768.0, 32767.0)));
}

// The inverse of SetScrollPixels: 60 text pixels at 3 per thumb pixel give offset 20.
int16_t ETextListScrollBar::GetScrollPixels()
{
    const double perPixel = GetScale() * mPixelsPerUnit;
    if (perPixel <= 0)
        return 0;
    return static_cast<int16_t>(std::trunc(mList->GetScrollPixels() / perPixel));
}

// ---- the list ----

EScrollableTextList::EScrollableTextList(EDirector* owner, CPoint16 position, int16_t width, int16_t rows,
                                         int16_t fontId, int16_t layer, const uint8_t colours[4],
                                         const SFilmStripDescriptor& backArrow,
                                         const SFilmStripDescriptor& forwardArrow, CPoint16 margins, int16_t frame)
    : EDirector(owner)
{
    rows = std::max<int16_t>(rows, 1);
    // 1.
    mRowHeight = GetFontLineHeight(fontId);
    const int16_t height = static_cast<int16_t>(rows * mRowHeight);
    // 2.
    if (frame) {
        // The frame spans the rows and the wider arrow, plus one pixel on each side for the
        // outline; hence the extra 2 here and the start one pixel up and left.
        const int16_t w = static_cast<int16_t>(width + std::max(backArrow.cellWidth, forwardArrow.cellWidth) + 2);
        const int16_t h = static_cast<int16_t>(height + 2);
        const int16_t bitmap = NewBitmap(w, h, 0);
        FillBitmap(bitmap, kFrameFill, 1);
        FrameBitmapRect(bitmap, CRect16(0, 0, int{w}, int{h}), kFrameOutline, 1);
        mFrame = std::make_unique<EAnimation>(this, CPoint16(position.x - 1, position.y - 1), layer, bitmap, 0, 1);
    }
    // 3.
    for (int16_t i = 0; i < rows; ++i)
        mRows.push_back(std::make_unique<ETextListItem>(
            this, CPoint16(int{position.x}, position.y + i * mRowHeight), layer, width, mRowHeight, fontId));
    // 4.
    mScrollBar = std::make_unique<ETextListScrollBar>(this, layer, CPoint16(position.x + width, int{position.y}),
                                                      height, colours, backArrow, forwardArrow, margins);
}

EScrollableTextList::~EScrollableTextList()
{
    // The bar calls into the list and the rows point at its lines, so both go before the lines do.
    mScrollBar.reset();
    mRows.clear();
    mLines.clear();
    mFrame.reset();
}

const CString2* EScrollableTextList::GetLine(int16_t index) const
{
    return index >= 0 && index < GetLineCount() ? mLines[static_cast<size_t>(index)].get() : nullptr;
}

ETextListItem* EScrollableTextList::GetRow(int16_t index) const
{
    return index >= 0 && index < GetRowCount() ? mRows[static_cast<size_t>(index)].get() : nullptr;
}

ETextListItem* EScrollableTextList::RowOf(int16_t line) const
{
    if (line < 0 || mFirstShown < 0)
        return nullptr;
    ETextListItem* row = GetRow(static_cast<int16_t>(line - mFirstShown));
    return row && row->GetLine() == GetLine(line) ? row : nullptr;
}

// Takes ownership of the line even when it fails: a null line or a full list gives -1, and the
// line is deleted. An index out of range appends. The rows are not redrawn, so the caller must
// call Refill.
int16_t EScrollableTextList::InsertLine(CString2* line, int16_t index)
{
    std::unique_ptr<CString2> owned(line);
    if (!owned || mLines.size() >= textlist::kMaxLines)
        return -1;
    const int16_t count = GetLineCount();
    if (index < 0 || index > count)
        index = count;
    const bool wasEmpty = mLines.empty();
    mLines.insert(mLines.begin() + index, std::move(owned));
    if (mSelected >= index)
        ++mSelected;
    if (wasEmpty)
        mFirstShown = 0;
    else if (mFirstShown >= index)
        ++mFirstShown;
    return index;
}

void EScrollableTextList::LoadStringBytes(const uint8_t* data, size_t size, int16_t index)
{
    const size_t room = textlist::kMaxLines - mLines.size();
    for (const std::string& entry : textlist::ReadEntries(data, size, room)) {
        const int16_t at = InsertLine(new CString2(entry.data(), static_cast<int16_t>(entry.size())), index);
        if (at < 0)
            break;
        // The next entry goes behind this one, which keeps the entries in order; after an index of
        // -1 the rest follow at the end.
        index = static_cast<int16_t>(at + 1);
    }
    // The rows are filled before the bar is rebuilt, because IsAtEnd reads the last row and not
    // the line count.
    Refill();
    mScrollBar->Rebuild();
}

void EScrollableTextList::LoadStrings(int16_t listId, int16_t index)
{
    // The whole list is read once, within its size.
    const uint32_t size = GetResourceSize(restag::kIST, listId);
    auto* data = static_cast<uint8_t*>(LoadResourceCopy(restag::kIST, listId));
    // Without a copy the size counts as 0, whatever was reported for the resource.
    LoadStringBytes(data, data ? size : 0, index);
    FreeResourceCopy(data);
}

// Returns 1 only when the selection changed; a line already selected or out of range leaves
// everything alone. A line scrolled out of view can be selected too: Refill highlights it once a
// row shows it.
int16_t EScrollableTextList::Select(int16_t line)
{
    if (line == mSelected || !GetLine(line))
        return 0;
    if (ETextListItem* old = RowOf(mSelected))
        old->SetHighlight(0);
    mSelected = line;
    if (ETextListItem* row = RowOf(line))
        row->SetHighlight(1);
    // Called after the selection and highlights are updated, so an override sees the new state.
    // Deselect makes no such call.
    OnSelect(line);
    return 1;
}

int16_t EScrollableTextList::Deselect()
{
    if (mSelected == -1)
        return 0;
    if (ETextListItem* row = RowOf(mSelected))
        row->SetHighlight(0);
    mSelected = -1;
    return 1;
}

void EScrollableTextList::OnSelect(int16_t) {}

int16_t EScrollableTextList::ItemClicked(CPoint16 point, EEventSource* source, int16_t modifiers)
{
    for (size_t i = 0; i < mRows.size(); ++i) {
        if (static_cast<EEventSource*>(mRows[i].get()) != source)
            continue;
        // A row past the last line, or one whose text is empty, clears the selection instead of
        // taking it.
        if (mRows[i]->IsEmpty() || !mRows[i]->GetLine()) {
            Deselect();
            return 1;
        }
        Select(static_cast<int16_t>(mFirstShown + static_cast<int16_t>(i)));
        return 1;
    }
    return EDirector::ItemClicked(point, source, modifiers);
}

int16_t EScrollableTextList::IsAtStart() const { return mLines.empty() || mFirstShown == 0 ? 1 : 0; }

int16_t EScrollableTextList::IsAtEnd() const
{
    if (mLines.empty() || mRows.empty())
        return 1;
    // A blank last row means the lines end above it. Otherwise the end is reached when that row
    // holds the very last line.
    const CString2* last = mRows.back()->GetLine();
    return !last || last == mLines.back().get() ? 1 : 0;
}

// Has no bound of its own: from 0 it would reach -1, for which Refill blanks every row. Callers
// check IsAtStart first.
void EScrollableTextList::LineBack()
{
    --mFirstShown;
    Refill();
}

void EScrollableTextList::LineForward()
{
    ++mFirstShown;
    Refill();
}

void EScrollableTextList::PageBack()
{
    // A page is one row less than the view, so one line stays visible: with 10 rows, 25 goes to
    // 16, and 5 stops at 0.
    mFirstShown = static_cast<int16_t>(std::max(0, mFirstShown - (GetRowCount() - 1)));
    Refill();
}

void EScrollableTextList::PageForward()
{
    // Stops where the last line fills the last row: with 40 lines and 10 rows, 25 goes to 30 and
    // not 34. The outer max covers lists shorter than the view, whose limit is negative.
    mFirstShown = static_cast<int16_t>(
        std::max(0, std::min(mFirstShown + GetRowCount() - 1, GetLineCount() - GetRowCount())));
    Refill();
}

int16_t EScrollableTextList::GetScrollPixels() const
{
    if (mLines.empty())
        return 0;
    return static_cast<int16_t>(std::clamp(mFirstShown * mRowHeight, 0, 32767));
}

void EScrollableTextList::SetScrollPixels(int16_t pixels)
{
    // An empty list gets -1, meaning no first line; InsertLine sets 0 with the first line added.
    if (mLines.empty())
        mFirstShown = -1;
    else
        mFirstShown = static_cast<int16_t>(
            std::min(GetLineCount() - 1, std::max(0, mRowHeight > 0 ? pixels / mRowHeight : 0)));
    Refill();
}

// Brings the rows in step with mFirstShown, mSelected and the lines; whatever changes these
// without touching the rows relies on it.
void EScrollableTextList::Refill()
{
    int16_t i = mFirstShown >= 0 && mFirstShown < GetLineCount() ? mFirstShown : -1;
    for (const auto& row : mRows) {
        if (i == -1) {
            row->ClearLine();
            row->SetHighlight(0);
        } else {
            row->SetLine(mLines[static_cast<size_t>(i)].get());
            row->SetHighlight(i == mSelected ? 1 : 0);
            // Past the last line the index turns to -1 and stays there, so the remaining rows are
            // cleared: 3 lines in 5 rows leave the last two blank.
            i = i + 1 < GetLineCount() ? static_cast<int16_t>(i + 1) : -1;
        }
        row->Refresh();
    }
}
