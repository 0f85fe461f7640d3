// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/FactBook/FBTextScrollbar.h"

#include <algorithm>

#include "Ruvuzivi/FactBook/FBNotesFrame.h"
#include "Visual/CTextBox.h"
#include "Visual/EGraphicText.h"

namespace {

// A thumb offset and a line stand for each other at this many pixels a
// line, scaled.
constexpr int kPixelsPerLine = 17;

} // namespace

FBTextScrollbar::FBTextScrollbar(FBNotesFrame* frame, int32_t orientation, int16_t layer, CPoint16 origin,
                                 int16_t trackWidth, int16_t trackHeight, uint8_t trackColour,
                                 uint8_t thumbHighlight, uint8_t thumbFace, uint8_t thumbShadow,
                                 CPoint16 backArrowPosition, const SFilmStripDescriptor& backArrow,
                                 CPoint16 forwardArrowPosition, const SFilmStripDescriptor& forwardArrow)
    : EScrollbar(frame, orientation, layer, origin, trackWidth, trackHeight, trackColour, thumbHighlight, thumbFace,
                 thumbShadow, backArrowPosition, backArrow, forwardArrowPosition, forwardArrow, kPagingDelay,
                 kPagingInterval),
      mFrame(frame),
      // The bar stands for as many pixels as its track is tall.
      mPixelsPerUnit(1.0)
{
}

int16_t FBTextScrollbar::PageLines() const
{
    // A long "See Also:" list leaves the text window fewer lines.
    return mFrame ? mFrame->GetWindowLines() : kPageLines;
}

int16_t FBTextScrollbar::Lines() const
{
    EGraphicText* body = mFrame ? mFrame->GetBody() : nullptr;
    return body ? body->GetTextBox().GetLineCount() : 0;
}

void FBTextScrollbar::ScrollBy(int16_t lines)
{
    if (lines == 0 || !mFrame || !mFrame->GetBody())
        return;
    const CPoint16 delta(0, -kLineHeight * lines);
    mFrame->GetBody()->MoveBy(delta);
    mFrame->ScrollLinks(delta);
    mFirstLine = int16_t(mFirstLine + lines);
}

// The steps keep the text within its lines: the thumb's ends are rounded,
// and a step past the first or the last page would show an empty window.
void FBTextScrollbar::LineBack()
{
    if (mFirstLine > 0)
        ScrollBy(-1);
}

void FBTextScrollbar::LineForward()
{
    if (mFirstLine + PageLines() < Lines())
        ScrollBy(1);
}

void FBTextScrollbar::PageBackStep() { ScrollBy(int16_t(-std::min<int16_t>(mFirstLine, PageLines()))); }

void FBTextScrollbar::PageForwardStep()
{
    const int16_t lines = Lines();
    const int16_t page = PageLines();
    int16_t n = page;
    if (lines < mFirstLine + 2 * page)
        n = int16_t(lines - (mFirstLine + page));
    if (n > 0)
        ScrollBy(n);
}

void FBTextScrollbar::SetScrollPixels(int16_t thumbOffset)
{
    const int lines = Lines();
    const int v = int(GetScale() * mPixelsPerUnit * double(thumbOffset));
    mFirstLine = int16_t(std::min(std::max(lines - 1, 0), std::max(0, v / kPixelsPerLine)));
    if (!mFrame || !mFrame->GetBody())
        return;
    const CPoint16 delta(0, -kLineHeight * mFirstLine);
    mFrame->GetBody()->MoveTo(FBNotesFrame::kBodyHome);
    mFrame->GetBody()->MoveBy(delta);
    mFrame->LayoutLinks();
    mFrame->ScrollLinks(delta);
}

int16_t FBTextScrollbar::GetScrollPixels()
{
    return int16_t(double(mFirstLine) * kPixelsPerLine / (GetScale() * mPixelsPerUnit));
}

double FBTextScrollbar::GetScale()
{
    const int lines = Lines();
    const int page = PageLines();
    if (lines <= page)
        return 1.0;
    if (lines < 2 * page)
        return double(lines) / page;
    return double(lines + 3) / page;
}
