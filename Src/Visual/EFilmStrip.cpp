// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/EFilmStrip.h"

#include "Engine/Display/DisplayFaults.h"
#include "Engine/Display/ScanCalls.h"
#include "Visual/Base/VisualClock.h"
#include "Visual/ECursorManager.h"
#include "Visual/PressLoop.h"

namespace {

// Shows one cell of a picture laid out in rows and columns, by clipping to the cell and moving the
// whole strip the other way so that the cell stays put on screen. SetCell does both, and the slide
// show, the press tracking and a change of descriptor go through it. MSlideShow is an idler inside
// the strip that steps on from the strip's current cell. TrackPressWith blocks while the button is
// held and swaps between a pressed and a normal cell.
int16_t S16(int value) { return static_cast<int16_t>(value); }

} // namespace

// --- MSlideShow ---

MSlideShow::MSlideShow(EDirector* owner, EFilmStrip* strip) : EIdler(owner), mStrip(strip) {}

MSlideShow::Range MSlideShow::Resolve(int16_t firstRow, int16_t lastRow, int16_t firstColumn,
                                      int16_t lastColumn) const
{
    // -1 stands for the strip's own edge: with 4 rows, a last row of -1 becomes 3. Start stores
    // the unresolved values, so each tick measures the edge against the strip as it is then, even
    // after a new descriptor.
    Range r;
    r.firstRow = firstRow == -1 ? int16_t{0} : firstRow;
    r.lastRow = lastRow == -1 ? S16(mStrip->GetRowCount() - 1) : lastRow;
    r.firstColumn = firstColumn == -1 ? int16_t{0} : firstColumn;
    r.lastColumn = lastColumn == -1 ? S16(mStrip->GetColumnCount() - 1) : lastColumn;
    return r;
}

bool MSlideShow::IsReversed(const Range& range)
{
    return range.firstRow > range.lastRow || range.firstColumn > range.lastColumn;
}

void MSlideShow::Start(int16_t interval, int32_t order, int16_t repeats, int16_t showLastCell, int16_t firstRow,
                       int16_t lastRow, int16_t firstColumn, int16_t lastColumn, int16_t endOnStripStart)
{
    // A reversed range would step outside itself at once and wrap on every
    // step; the caller meant something else.
    const Range r = Resolve(firstRow, lastRow, firstColumn, lastColumn);
    if (IsReversed(r)) {
        display::ReportCallerFault("MSlideShow::Start with a range whose first cell is past its last");
        return;
    }
    Stop();
    mInterval = interval;
    mOrder = order;
    mShowLastCell = showLastCell;
    mFirstRow = firstRow;
    mLastRow = lastRow;
    mFirstColumn = firstColumn;
    mLastColumn = lastColumn;
    mEndOnStripStart = endOnStripStart;

    int16_t row = r.firstRow;
    int16_t column = r.firstColumn;
    // Backward orders begin at the range's far corner. Left and up begin at the far end of their
    // own axis and the first cell of the other; the rest keep the first cell of both.
    switch (order) {
    case kSlideRowsBackward:
    case kSlideColumnsBackward:
        row = r.lastRow;
        column = r.lastColumn;
        break;
    case kSlideLeft: column = r.lastColumn; break;
    case kSlideUp: row = r.lastRow; break;
    default: break;
    }
    mStrip->SetCell(row, column);
    // The idler's start stops it first, which marks the show stopped: the
    // count is set once it is scheduled.
    EIdler::Start(interval, IdleTickCount());
    mRepeatsLeft = repeats;
}

void MSlideShow::Stop()
{
    EIdler::Stop();
    mRepeatsLeft = kStopped;
}

void MSlideShow::ChangeInterval(int16_t interval)
{
    if (interval == mInterval)
        return;
    mInterval = interval;
    SetInterval(interval);
}

void MSlideShow::SetRowRange(int16_t firstRow, int16_t lastRow)
{
    if (IsReversed(Resolve(firstRow, lastRow, mFirstColumn, mLastColumn))) {
        display::ReportCallerFault("MSlideShow::SetRowRange with its first row past its last");
        return;
    }
    // A current row outside the new range is not moved here. With row 5 and a new range of 0 to 2,
    // kSlideRowsForward finishes the columns of row 5, then finds 6 past 2 and wraps to 0, which
    // counts against the repeats.
    mFirstRow = firstRow;
    mLastRow = lastRow;
}

int16_t MSlideShow::Tick()
{
    const Range r = Resolve(mFirstRow, mLastRow, mFirstColumn, mLastColumn);
    int16_t row = mStrip->GetRow();
    int16_t column = mStrip->GetColumn();
    bool wrapped = false;
    switch (mOrder) {
    // Columns run fastest: over rows 0 to 1 and columns 0 to 2, (0, 2) goes to (1, 0), and (1, 2)
    // wraps to (0, 0). The next case runs rows fastest.
    case kSlideRowsForward:
        if (++column > r.lastColumn) {
            column = r.firstColumn;
            if (++row > r.lastRow) {
                row = r.firstRow;
                wrapped = true;
            }
        }
        break;
    case kSlideColumnsForward:
        if (++row > r.lastRow) {
            row = r.firstRow;
            if (++column > r.lastColumn) {
                column = r.firstColumn;
                wrapped = true;
            }
        }
        break;
    case kSlideRowsBackward:
        if (--column < r.firstColumn) {
            column = r.lastColumn;
            if (--row < r.firstRow) {
                row = r.lastRow;
                wrapped = true;
            }
        }
        break;
    case kSlideColumnsBackward:
        if (--row < r.firstRow) {
            row = r.lastRow;
            if (--column < r.firstColumn) {
                column = r.lastColumn;
                wrapped = true;
            }
        }
        break;
    // From here on one axis moves and the other keeps its value, so reaching the end of that
    // single row or column is a whole round.
    case kSlideRight:
        if (++column > r.lastColumn) {
            column = r.firstColumn;
            wrapped = true;
        }
        break;
    case kSlideDown:
        if (++row > r.lastRow) {
            row = r.firstRow;
            wrapped = true;
        }
        break;
    case kSlideLeft:
        if (--column < r.firstColumn) {
            column = r.lastColumn;
            wrapped = true;
        }
        break;
    case kSlideUp:
        if (--row < r.firstRow) {
            row = r.lastRow;
            wrapped = true;
        }
        break;
    default: break;
    }

    bool finished = false;
    // With repeats 2 the first wrap leaves 1 and goes on, the second leaves 0 and finishes. An
    // order that matches no case does not wrap and so does not finish.
    if (wrapped && mRepeatsLeft != kForever) {
        --mRepeatsLeft;
        if (mRepeatsLeft < 1) {
            mRepeatsLeft = kStopped;
            finished = true;
            // In a strip of 6 columns with a range of 2 to 4, kSlideRight ends on 0 instead of 2
            // and kSlideLeft on 5 instead of 4.
            if (mShowLastCell && mEndOnStripStart) {
                // The strip's own start for the order, not the range's.
                const int16_t lastRowOfStrip = S16(mStrip->GetRowCount() - 1);
                const int16_t lastColumnOfStrip = S16(mStrip->GetColumnCount() - 1);
                switch (mOrder) {
                case kSlideRowsForward:
                case kSlideColumnsForward:
                    row = 0;
                    column = 0;
                    break;
                case kSlideRowsBackward:
                case kSlideColumnsBackward:
                    row = lastRowOfStrip;
                    column = lastColumnOfStrip;
                    break;
                case kSlideRight: column = 0; break;
                case kSlideDown: row = 0; break;
                case kSlideLeft: column = lastColumnOfStrip; break;
                case kSlideUp: row = lastRowOfStrip; break;
                default: break;
                }
            }
        }
    }
    // On the finishing tick row and column already hold the cell after the wrap. With
    // mShowLastCell at 0 the strip stays on the cell where the round ended; otherwise it goes to
    // the wrapped cell or the strip's start.
    if (!finished || mShowLastCell)
        mStrip->SetCell(row, column);
    return finished ? 1 : 0;
}

// --- EFilmStrip ---

EFilmStrip::EFilmStrip(EDirector* owner, CPoint16 position, const SFilmStripDescriptor& descriptor, int16_t layer,
                       int16_t firstRow, int16_t firstColumn, int16_t share, int16_t visible)
    : EAnimation(owner,
                 position - CPoint16(S16(firstColumn * descriptor.cellWidth), S16(firstRow * descriptor.cellHeight)),
                 layer, descriptor.resourceId, share, visible),
      mDescriptor(descriptor), mRow(firstRow), mColumn(firstColumn), mSlideShow(owner, this)
{
    // The position given is where the shown cell goes: at x 100 with cells 40 wide and a first
    // column of 2, the strip itself starts at 20. The descriptor then takes the id the base ended
    // up with.
    mDescriptor.resourceId = GetResourceId();
    SetClipRect(GetCellRect(firstRow, firstColumn), kNotifyClipChanged);
}

EFilmStrip::~EFilmStrip() { mSlideShow.Stop(); }

CRect16 EFilmStrip::GetCellSizeRect() const { return CRect16(int16_t{0}, int16_t{0}, mDescriptor.cellWidth, mDescriptor.cellHeight); }

CRect16 EFilmStrip::GetCellRect(int16_t row, int16_t column) const
{
    const int w = mDescriptor.cellWidth;
    const int h = mDescriptor.cellHeight;
    return CRect16(column * w, row * h, (column + 1) * w, (row + 1) * h);
}

void EFilmStrip::SetCell(int16_t row, int16_t column)
{
    // The clip is set without a notice first; then either the move or the notice carries the
    // change. Cells 40 wide going from column 1 to 3 give a delta of -80, which cancels the clip's
    // shift of 80. The delta counts from mRow and mColumn, so these change last.
    const CRect16 cell = GetCellRect(row, column);
    const bool clipChanged = cell != GetClipRect();
    SetClipRect(cell, 0);
    const CPoint16 delta(S16(-mDescriptor.cellWidth * (column - mColumn)), S16(-mDescriptor.cellHeight * (row - mRow)));
    if (delta != CPoint16(0, 0))
        MoveBy(delta); // re-applies the clip rect once the move is made
    else if (clipChanged)
        PostNotify(kNotifyClipChanged);
    mRow = row;
    mColumn = column;
}

void EFilmStrip::SetPosition(CPoint16 point) { EAnimation::SetPosition(point - GetClipOrigin()); }

void EFilmStrip::SetResource(int16_t id, int16_t share)
{
    EAnimation::SetResource(id, share);
    mDescriptor.resourceId = GetResourceId();
}

void EFilmStrip::SetDescriptor(const SFilmStripDescriptor& descriptor, int16_t row, int16_t column, int16_t share)
{
    Invalidate();
    // Goes back to the first cell while the old cell size is still known, which undoes the offset
    // it caused. An old width of 40 at column 2 moves by 80; a new width of 50 at column 1 then
    // moves by -50.
    SetCell(0, 0);
    mDescriptor = descriptor;
    SetResource(descriptor.resourceId, share);
    SetCell(row, column);
}

int16_t EFilmStrip::TrackPress(int16_t pressedRow, int16_t pressedColumn, int16_t normalRow, int16_t normalColumn)
{
    return TrackPressWith(nullptr, pressedRow, pressedColumn, normalRow, normalColumn);
}

int16_t EFilmStrip::TrackPressInRect(const CRect16& rect, int16_t pressedRow, int16_t pressedColumn,
                                     int16_t normalRow, int16_t normalColumn)
{
    return TrackPressWith(&rect, pressedRow, pressedColumn, normalRow, normalColumn);
}

int16_t EFilmStrip::TrackPressWith(const CRect16* rect, int16_t pressedRow, int16_t pressedColumn,
                                   int16_t normalRow, int16_t normalColumn)
{
    // The waits and the loop run ticks that may delete the strip: after
    // each one it is asked for again, and a strip gone was not released on.
    PressLoop loop(this);
    SetCell(pressedRow, pressedColumn);
    WaitUntilDone();
    if (loop.Gone())
        return 0;
    if (IsScanning())
        return 1;
    auto over = [&] { return rect ? rect->Contains(ECursorManager::CurrentMousePosition()) : IsMouseOver(); };
    bool shownPressed = true;
    // Acts only on a change, so a held button does not set the same cell on every pass. The wait
    // may delete the strip, so Gone has to be asked after a call before a member is touched.
    auto show = [&](bool pressed) {
        if (pressed == shownPressed)
            return;
        shownPressed = pressed;
        if (pressed)
            SetCell(pressedRow, pressedColumn);
        else
            SetCell(normalRow, normalColumn);
        WaitUntilDone();
    };
    while (loop.Held()) {
        show(over());
        if (loop.Gone())
            return 0;
        loop.Pass();
    }
    if (loop.Gone())
        return 0;
    // Where the button came up decides; a close counts as a release elsewhere.
    const bool released = !loop.Closed() && over();
    // On a hit the strip is left on the pressed cell, and the caller picks the next one. The wait
    // inside may still delete the strip, hence the last question.
    show(released);
    return released && !loop.Gone() ? 1 : 0;
}

void EFilmStrip::StartSlideShow(int16_t interval, int32_t order, int16_t repeats, int16_t showLastCell,
                                int16_t firstRow, int16_t lastRow, int16_t firstColumn, int16_t lastColumn,
                                int16_t endOnStripStart)
{
    mSlideShow.Start(interval, order, repeats, showLastCell, firstRow, lastRow, firstColumn, lastColumn,
                     endOnStripStart);
}

void EFilmStrip::StopSlideShow() { mSlideShow.Stop(); }

bool EFilmStrip::IsSlideShowRunning() const { return mSlideShow.IsRunning(); }
