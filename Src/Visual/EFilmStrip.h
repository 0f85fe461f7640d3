// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A film strip is an animation over a grid picture that shows exactly one
// cell, picked by row and column, at a fixed place on the screen: the looks
// of a button, the frames of a spinning motor, the glow levels of a bulb,
// the rotations of a part. Its slide show steps through the cells by itself.
#include <cstdint>

#include "Engine/Core/CPoint16.h"
#include "Engine/Core/CRect16.h"
#include "Visual/Base/EIdler.h"
#include "Visual/EAnimation.h"

// The grid of a film strip: cell (r, c) is the image rect
// (c * width, r * height, (c + 1) * width, (r + 1) * height).
struct SFilmStripDescriptor {
    int16_t resourceId = 0;
    int16_t rows = 1;
    int16_t columns = 1;
    int16_t cellWidth = 0;
    int16_t cellHeight = 0;

    void Set(int16_t id, int16_t rowCount, int16_t columnCount, int16_t width, int16_t height)
    {
        resourceId = id;
        rows = rowCount;
        columns = columnCount;
        cellWidth = width;
        cellHeight = height;
    }
    bool operator==(const SFilmStripDescriptor&) const = default;
};

class EFilmStrip;

// Orders of a slide show. Within a range, 0 to 3 run over the whole grid
// (row by row or column by column, forwards or backwards), 4 to 7 along
// one row or one column.
enum ESlideOrder : int32_t {
    kSlideRowsForward = 0,     // along each row, then down
    kSlideColumnsForward = 1,  // down each column, then right
    kSlideRowsBackward = 2,    // the first order backwards
    kSlideColumnsBackward = 3, // the second order backwards
    kSlideRight = 4,           // along the row
    kSlideDown = 5,            // down the column
    kSlideLeft = 6,
    kSlideUp = 7,
};

// Steps a film strip through a range of its cells in one of eight orders,
// one cell per interval, a number of passes or forever.
class MSlideShow : public EIdler {
public:
    MSlideShow(EDirector* owner, EFilmStrip* strip);

    // A range whose first row or column lies past its last (with -1 read as
    // the first or the last of the grid) is refused: the show stays as it
    // was and the caller's mistake is reported. Otherwise the show starts
    // at once on the order's starting cell and steps every interval.
    void Start(int16_t interval, int32_t order, int16_t repeats, int16_t showLastCell, int16_t firstRow,
               int16_t lastRow, int16_t firstColumn, int16_t lastColumn, int16_t endOnStripStart);
    // When running: leaves the idle list; the show is stopped.
    void Stop() override;
    // One step; nonzero when the show has finished.
    int16_t Tick() override;

    bool IsRunning() const { return mRepeatsLeft != kStopped; }
    void ChangeInterval(int16_t interval);
    // Refused like a reversed range of Start.
    void SetRowRange(int16_t firstRow, int16_t lastRow);
    int32_t GetOrder() const { return mOrder; }
    int16_t GetRepeatsLeft() const { return mRepeatsLeft; }

    static constexpr int16_t kForever = -1;
    static constexpr int16_t kStopped = -3;

private:
    struct Range {
        int16_t firstRow, lastRow, firstColumn, lastColumn;
    };
    // The range with -1 read as the grid's first or last row or column.
    Range Resolve(int16_t firstRow, int16_t lastRow, int16_t firstColumn, int16_t lastColumn) const;
    static bool IsReversed(const Range& range);

    EFilmStrip* mStrip;
    int16_t mInterval = 0;
    int32_t mOrder = 0;
    int16_t mFirstRow = -1;
    int16_t mLastRow = -1;
    int16_t mFirstColumn = -1;
    int16_t mLastColumn = -1;
    int16_t mRepeatsLeft = kStopped;
    int16_t mShowLastCell = 0;
    int16_t mEndOnStripStart = 0;
};

class EFilmStrip : public EAnimation {
public:
    // Placed so that the top-left of cell (first row, first column) is at
    // the position; clipped to that cell.
    EFilmStrip(EDirector* owner, CPoint16 position, const SFilmStripDescriptor& descriptor, int16_t layer,
               int16_t firstRow, int16_t firstColumn, int16_t share, int16_t visible);
    // The slide show stops before the animation goes.
    ~EFilmStrip() override;

    // The new cell is shown where the old one was.
    void SetCell(int16_t row, int16_t column);
    // The position of a film strip is the place of its cell.
    void SetPosition(CPoint16 point) override;
    // The descriptor follows the image actually shown.
    void SetResource(int16_t id, int16_t share) override;
    void SetDescriptor(const SFilmStripDescriptor& descriptor, int16_t row, int16_t column, int16_t share);

    CRect16 GetCellSizeRect() const;
    CRect16 GetCellRect(int16_t row, int16_t column) const;
    const SFilmStripDescriptor& GetDescriptor() const { return mDescriptor; }
    int16_t GetRow() const { return mRow; }
    int16_t GetColumn() const { return mColumn; }
    int16_t GetRowCount() const { return mDescriptor.rows; }
    int16_t GetColumnCount() const { return mDescriptor.columns; }
    int16_t GetCellWidth() const { return mDescriptor.cellWidth; }
    int16_t GetCellHeight() const { return mDescriptor.cellHeight; }

    // Shows the pressed cell and follows the pointer while the button is
    // held: the normal cell while it is off the strip, the pressed one while
    // it is on it. 1 when the button came up over the strip; the cell shown
    // then stays. While scanning: the pressed cell and 1 at once.
    int16_t TrackPress(int16_t pressedRow, int16_t pressedColumn, int16_t normalRow, int16_t normalColumn);
    // The same, with the pointer tested against a screen rect.
    int16_t TrackPressInRect(const CRect16& rect, int16_t pressedRow, int16_t pressedColumn, int16_t normalRow,
                             int16_t normalColumn);

    void StartSlideShow(int16_t interval, int32_t order, int16_t repeats, int16_t showLastCell, int16_t firstRow,
                        int16_t lastRow, int16_t firstColumn, int16_t lastColumn, int16_t endOnStripStart);
    void StopSlideShow();
    bool IsSlideShowRunning() const;
    MSlideShow& GetSlideShow() { return mSlideShow; }

private:
    int16_t TrackPressWith(const CRect16* rect, int16_t pressedRow, int16_t pressedColumn, int16_t normalRow,
                           int16_t normalColumn);

    SFilmStripDescriptor mDescriptor;
    int16_t mRow;
    int16_t mColumn;
    MSlideShow mSlideShow;
};
