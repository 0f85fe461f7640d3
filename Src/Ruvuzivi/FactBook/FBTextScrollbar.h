// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The scroll bar beside a page's text. It moves the page text and the
// page's link areas together in steps of one 14-pixel line, 18 lines to a
// page (fewer when a long "See Also:" list takes lines from the window); dragging its thumb puts the text at the line the thumb stands for.
#include <cstdint>

#include "Engine/Core/CPoint16.h"
#include "Visual/EScrollbar.h"

class FBNotesFrame;

class FBTextScrollbar : public EScrollbar {
public:
    static constexpr int16_t kLineHeight = 14;
    static constexpr int16_t kPageLines = 18;
    // The paging repeats, in ticks.
    static constexpr int32_t kPagingDelay = 6;
    static constexpr int32_t kPagingInterval = 3;

    // The colours are palette indices: track, thumb highlight, face, shadow.
    FBTextScrollbar(FBNotesFrame* frame, int32_t orientation, int16_t layer, CPoint16 origin, int16_t trackWidth,
                    int16_t trackHeight, uint8_t trackColour, uint8_t thumbHighlight, uint8_t thumbFace,
                    uint8_t thumbShadow, CPoint16 backArrowPosition, const SFilmStripDescriptor& backArrow,
                    CPoint16 forwardArrowPosition, const SFilmStripDescriptor& forwardArrow);

    void LineBack() override;
    void LineForward() override;
    void PageBackStep() override;
    void PageForwardStep() override;
    void SetScrollPixels(int16_t thumbOffset) override;
    int16_t GetScrollPixels() override;
    double GetScale() override;

    // Lines scrolled off the top of the text window.
    int16_t GetFirstLine() const { return mFirstLine; }
    // Only the count: the caller has placed the text (a new page, or the
    // page laid out again after printing).
    void SetFirstLine(int16_t line) { mFirstLine = line; }

private:
    // The page text's line count, and the lines a page step moves.
    int16_t Lines() const;
    int16_t PageLines() const;
    // Text and links by whole lines (positive: towards the end).
    void ScrollBy(int16_t lines);

    FBNotesFrame* mFrame;
    double mPixelsPerUnit;
    int16_t mFirstLine = 0;
};
