// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A window of a fixed number of text lines out of a longer list of
// strings: one graphic text per visible row, a vertical scroll bar at the
// right and an optional frame behind. A click on a row selects its line,
// shown on the module's default text colour, and calls OnSelect, which
// derived lists (the fact book's contents) override. Lines come from
// string-list resources.
#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Core/CPoint16.h"
#include "Visual/Base/CString2.h"
#include "Visual/Base/EDirector.h"
#include "Visual/EAnimation.h"
#include "Visual/EFilmStrip.h"
#include "Visual/EGraphicText.h"
#include "Visual/EScrollbar.h"

class EScrollableTextList;

// One row of a list: the line it shows (one of the list's strings), cut
// with the ellipsis when wider than the row. Clickable anywhere inside its
// frame, transparent pixels included.
class ETextListItem : public EGraphicText {
public:
    ETextListItem(EScrollableTextList* list, CPoint16 position, int16_t layer, int16_t width, int16_t height,
                  int16_t fontId);
    int16_t IsClickableAt(CPoint16 point, int16_t loose) override;
    // Nothing when it is the row's line already.
    void SetLine(const CString2* line);
    // Forgets the line and empties the text.
    void ClearLine();
    // The row's background: the module's default text colour, or none.
    void SetHighlight(int16_t flag);
    const CString2* GetLine() const { return mLine; }
    bool IsHighlighted() const { return mHighlighted; }

private:
    const CString2* mLine = nullptr;
    bool mHighlighted = false;
};

// The list's vertical scroll bar: its thumb stands for the rows shown out
// of the lines.
class ETextListScrollBar : public EScrollbar {
public:
    // colours: track, thumb highlight, face and shadow.
    ETextListScrollBar(EScrollableTextList* list, int16_t layer, CPoint16 position, int16_t height,
                       const uint8_t colours[4], const SFilmStripDescriptor& backArrow,
                       const SFilmStripDescriptor& forwardArrow, CPoint16 margins);
    int16_t IsAtStart() override;
    int16_t IsAtEnd() override;
    void LineBack() override;
    void LineForward() override;
    void PageBackStep() override;
    void PageForwardStep() override;
    void SetScrollPixels(int16_t thumbOffset) override;
    int16_t GetScrollPixels() override;
    double GetScale() override;
    double GetPixelsPerUnit() const { return mPixelsPerUnit; }

private:
    EScrollableTextList* mList;
    double mPixelsPerUnit;
};

class EScrollableTextList : public EDirector {
public:
    // colours: track, thumb highlight, thumb face, thumb shadow (palette
    // indices). The margins keep the track inside the arrows' width (x) and
    // off them (y).
    EScrollableTextList(EDirector* owner, CPoint16 position, int16_t width, int16_t rows, int16_t fontId,
                        int16_t layer, const uint8_t colours[4], const SFilmStripDescriptor& backArrow,
                        const SFilmStripDescriptor& forwardArrow, CPoint16 margins, int16_t frame);
    ~EScrollableTextList() override;

    // A click on a row selects its line (deselects on an empty row); other
    // items' clicks go to the owner.
    int16_t ItemClicked(CPoint16 point, EEventSource* source, int16_t modifiers) override;
    // Called when a line becomes selected.
    virtual void OnSelect(int16_t line);

    // The list takes the string; index -1 (or past the end) appends.
    // Returns the index used, -1 when the list is full. Nothing is redrawn.
    int16_t InsertLine(CString2* line, int16_t index);
    // Every entry of the string list, the first at the index and each next
    // one after it; then the rows are refilled and the scroll bar rebuilt.
    void LoadStrings(int16_t listId, int16_t index);
    // Entries given as bytes of a string list (the resource's contents).
    void LoadStringBytes(const uint8_t* data, size_t size, int16_t index);

    // 1 when the line became selected, 0 when it was selected already (or
    // is no line of the list).
    int16_t Select(int16_t line);
    int16_t Deselect();

    int16_t IsAtStart() const;
    int16_t IsAtEnd() const;
    void LineBack();
    void LineForward();
    void PageBack();
    void PageForward();
    int16_t GetScrollPixels() const;
    void SetScrollPixels(int16_t pixels);
    // The rows show the lines from the first shown one on.
    void Refill();

    int16_t GetFirstShown() const { return mFirstShown; }
    int16_t GetSelected() const { return mSelected; }
    int16_t GetLineCount() const { return static_cast<int16_t>(mLines.size()); }
    int16_t GetRowCount() const { return static_cast<int16_t>(mRows.size()); }
    int16_t GetRowHeight() const { return mRowHeight; }
    const CString2* GetLine(int16_t index) const;
    ETextListItem* GetRow(int16_t index) const;
    ETextListScrollBar* GetScrollBar() const { return mScrollBar.get(); }
    EAnimation* GetFrame() const { return mFrame.get(); }

private:
    // The row that shows the line, or null.
    ETextListItem* RowOf(int16_t line) const;

    std::unique_ptr<EAnimation> mFrame;
    std::unique_ptr<ETextListScrollBar> mScrollBar;
    int16_t mFirstShown = -1;
    int16_t mSelected = -1;
    std::vector<std::unique_ptr<ETextListItem>> mRows;
    std::vector<std::unique_ptr<CString2>> mLines;
    int16_t mRowHeight = 0;
};
