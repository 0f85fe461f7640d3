// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/EScrollbar.h"

#include <algorithm>

#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/BitmapRoutines.h"
#include "Foundation/EWeakRef.h"
#include "Visual/ECursorManager.h"
#include "Visual/EDragIdler.h"
#include "Visual/PressLoop.h"

namespace {

// Anything other than kScrollHorizontal reads the y coordinate, so an unknown orientation acts as
// vertical.
int16_t Along(int32_t orientation, CPoint16 p) { return orientation == kScrollHorizontal ? p.x : p.y; }

} // namespace

// ---- the thumb ----

int16_t EThumb::MakeBitmap(int16_t width, int16_t height, uint8_t highlight, uint8_t face, uint8_t shadow)
{
    const int16_t bitmap = NewBitmap(width, height, 0);
    // The three fills overlap, so their order makes the bevel. For a 16 by 40 thumb the highlight
    // covers everything, the shadow then covers all from (2, 2) on, and the face ends at (14, 38),
    // which leaves two pixels of shadow at the right and bottom.
    FillBitmap(bitmap, highlight, 0);
    FillBitmapRect(bitmap, CRect16(2, 2, int{width}, int{height}), shadow, 0);
    FillBitmapRect(bitmap, CRect16(2, 2, width - 2, height - 2), face, 0);
    return bitmap;
}

EThumb::EThumb(EScrollbar* bar, CPoint16 position, int16_t layer, int16_t width, int16_t height, uint8_t highlight,
               uint8_t face, uint8_t shadow, const CRect16& dragBounds)
    : EAnimation(bar, position, layer, MakeBitmap(width, height, highlight, face, shadow), 0, 0),
      mBar(bar),
      mLocation(position),
      mDragBounds(dragBounds),
      mWidth(width),
      mHeight(height)
{
}

// Limits only the coordinate along the bar's axis; the other one passes through unchanged. With a
// vertical track from 100 to 300 and a thumb 50 high, y stays within 100 to 250. The max keeps the
// upper limit from falling below the lower one, which std::clamp requires, when the thumb is
// longer than its bounds.
CPoint16 EThumb::Clamp(CPoint16 p) const
{
    if (mBar->GetOrientation() == kScrollHorizontal) {
        const int16_t last = static_cast<int16_t>(std::max<int>(mDragBounds.left, mDragBounds.right - mWidth));
        p.x = std::clamp<int16_t>(p.x, mDragBounds.left, last);
    } else {
        const int16_t last = static_cast<int16_t>(std::max<int>(mDragBounds.top, mDragBounds.bottom - mHeight));
        p.y = std::clamp<int16_t>(p.y, mDragBounds.top, last);
    }
    return p;
}

void EThumb::SetPosition(CPoint16 point)
{
    mLocation = Clamp(point);
    EAnimation::SetPosition(mLocation);
}

// Moves by the part of the delta that fits and hands the base class that same part, so mLocation
// and the drawn position agree. With the last position at 250, a thumb at 240 asked to move by 30
// moves by 10.
void EThumb::MoveBy(CPoint16 delta)
{
    const CPoint16 to = Clamp(mLocation + delta);
    const CPoint16 d = to - mLocation;
    if (d == CPoint16(0, 0))
        return;
    mLocation = to;
    EAnimation::MoveBy(d);
}

int16_t EThumb::Click(CPoint16, int16_t)
{
    EDragIdler drag(this, 1);
    drag.Drag(kNullPoint, mDragBounds);
    return 1;
}

int16_t EThumb::AcceptDrop()
{
    mBar->FollowThumb();
    return 1;
}

// ---- the track ----

namespace {

int16_t TrackBitmap(int16_t width, int16_t height, uint8_t colour)
{
    const int16_t bitmap = NewBitmap(width, height, 0);
    FillBitmap(bitmap, colour, 0);
    return bitmap;
}

} // namespace

EScrollbarAnim::EScrollbarAnim(EScrollbar* bar, CPoint16 origin, int16_t layer, int16_t width, int16_t height,
                               uint8_t colour)
    : EAnimation(bar, origin, layer, TrackBitmap(width, height, colour), 0, 1), mBar(bar)
{
}

int16_t EScrollbarAnim::Click(CPoint16 point, int16_t)
{
    // A local reference, because mBar could not be read any more once a tick has deleted this
    // track.
    EScrollbar& bar = *mBar;
    // The first page's update runs a tick, which may delete the bar (and
    // this track with it): the bar is held from here on.
    const EWeakRef<EScrollbar> held(&bar);
    // 1.
    const bool back = bar.AlongAxis(point) < bar.GetThumbOffset();
    bar.PageToward(point);
    if (!held.Get())
        return 1;
    // 2.
    auto atEnd = [&bar, back] { return back ? bar.IsAtStart() != 0 : bar.IsAtEnd() != 0; };
    // The direction was fixed before the first page, so only the end being paged toward stops the
    // paging.
    if (atEnd())
        return 1;
    // 3.
    int32_t next = static_cast<int32_t>(TickCount()) + bar.GetRepeatDelay();
    // 4. Paging goes on while the button is held and the pointer stays on
    // the side of the thumb it started on. The bar (which owns this track)
    // is held across the loop's ticks; gone, it ends the loop.
    PressLoop loop(&bar);
    while (loop.Held()) {
        const CPoint16 p = ECursorManager::CurrentMousePosition();
        const int32_t now = static_cast<int32_t>(TickCount());
        const int16_t at = bar.AlongAxis(p);
        // Over the thumb neither side matches, so paging pauses there instead of swinging back and
        // forth. With the thumb at offset 40 and 20 long, going back needs a pointer below 40 and
        // going forward one at 60 or more. The loop keeps running meanwhile, and paging resumes if
        // the pointer returns to its side.
        const bool sameSide =
            back ? at < bar.GetThumbOffset() : at >= bar.GetThumbOffset() + bar.GetThumbLength();
        if (bar.GetTrackRect().Contains(p) && now - next >= 0 && sameSide) {
            bar.PageToward(p);
            // Gone is asked first, since atEnd reads the bar.
            if (loop.Gone() || atEnd())
                break;
            // Counted from the tick this page was made on, not from when it was due, so a late
            // page is not followed by a burst. Due at 1020 but made at 1023 with an interval of 5,
            // the next comes at 1028.
            next = now + bar.GetRepeatInterval();
        }
        loop.Pass();
    }
    // 5.
    return 1;
}

// ---- the arrows ----

EArrow::EArrow(EScrollbar* bar, int32_t direction, CPoint16 position, const SFilmStripDescriptor& descriptor,
               int16_t layer, int32_t repeatDelay, int32_t repeatInterval)
    : ERepeatFilmStripButton(bar, position, descriptor, layer, repeatDelay, repeatInterval),
      mBar(bar),
      mDirection(direction)
{
}

void EArrow::Execute(int16_t) { mBar->StepLine(mDirection); }
void EArrow::Repeat(int16_t) { mBar->StepLine(mDirection); }

// ---- the scroll bar ----

EScrollbar::EScrollbar(EDirector* owner, int32_t orientation, int16_t layer, CPoint16 origin, int16_t trackWidth,
                       int16_t trackHeight, uint8_t trackColour, uint8_t thumbHighlight, uint8_t thumbFace,
                       uint8_t thumbShadow, CPoint16 backArrowPosition, const SFilmStripDescriptor& backArrow,
                       CPoint16 forwardArrowPosition, const SFilmStripDescriptor& forwardArrow,
                       int32_t pagingDelay, int32_t pagingInterval)
    : EDirector(owner),
      mOrigin(origin),
      mTrackSize(0, 0, std::max<int>(trackWidth, 1), std::max<int>(trackHeight, 1)),
      mOrientation(orientation == kScrollHorizontal ? kScrollHorizontal : kScrollVertical),
      mThumbHighlight(thumbHighlight),
      mThumbFace(thumbFace),
      mThumbShadow(thumbShadow),
      mBackArrowPosition(backArrowPosition),
      mForwardArrowPosition(forwardArrowPosition),
      mPagingDelay(pagingDelay),
      mPagingInterval(pagingInterval)
{
    // 2. A thumb of the whole track.
    mThumb = new EThumb(this, mOrigin, layer, mTrackSize.right, mTrackSize.bottom, mThumbHighlight, mThumbFace,
                        mThumbShadow, GetTrackRect());
    // 3.
    mBackArrow = new EArrow(this, 0, mBackArrowPosition, backArrow, layer, mPagingDelay, mPagingInterval);
    mForwardArrow = new EArrow(this, 1, mForwardArrowPosition, forwardArrow, layer, mPagingDelay, mPagingInterval);
    // 4.
    mTrack = new EScrollbarAnim(this, mOrigin, layer, mTrackSize.right, mTrackSize.bottom, trackColour);
    // 5.
    Enable(0);
}

EScrollbar::~EScrollbar()
{
    // Rebuild replaces mThumb, so this deletes the current thumb; the other three are the ones
    // made in the constructor.
    delete mThumb;
    delete mBackArrow;
    delete mForwardArrow;
    delete mTrack;
}

// Turns a screen point into an offset from the track's start, negative before it. With the origin
// at y 100, a point at y 140 gives 40.
int16_t EScrollbar::AlongAxis(CPoint16 point) const { return static_cast<int16_t>(Along(mOrientation, point - mOrigin)); }

// The way back from AlongAxis: added to mOrigin, the result is a screen position. The zero across
// the axis keeps the thumb in line with the track.
CPoint16 EScrollbar::OnAxis(int16_t offset) const
{
    return mOrientation == kScrollHorizontal ? CPoint16(int{offset}, 0) : CPoint16(0, int{offset});
}

// Read from the thumb itself; the bar stores no offset of its own that could disagree with it.
int16_t EScrollbar::GetThumbOffset() const { return AlongAxis(mThumb->GetLocation()); }

CPoint16 EScrollbar::GetThumbSize() const { return CPoint16(mThumb->GetWidth(), mThumb->GetHeight()); }

int16_t EScrollbar::GetThumbLength() const
{
    return mOrientation == kScrollHorizontal ? mThumb->GetWidth() : mThumb->GetHeight();
}

int16_t EScrollbar::GetTrackLength() const { return mTrackSize.Extent(mOrientation == kScrollHorizontal); }

CRect16 EScrollbar::GetTrackRect() const { return mTrackSize + mOrigin; }

int16_t EScrollbar::IsAtStart() { return GetThumbOffset() <= 0 ? 1 : 0; }

// A thumb as long as the track is at both ends at once, so with these base answers UpdateArrows
// disables both arrows.
int16_t EScrollbar::IsAtEnd() { return GetThumbOffset() + GetThumbLength() >= GetTrackLength() ? 1 : 0; }

void EScrollbar::Enable(int16_t flag)
{
    if (flag) {
        // A thumb of the whole track means that there is nothing to scroll.
        const bool smaller = GetThumbSize() != CPoint16(mTrackSize.right, mTrackSize.bottom);
        if (smaller) {
            mThumb->Enable();
            mThumb->Show(kShowPlain);
        } else {
            mThumb->Disable();
            mThumb->Hide(kShowPlain);
        }
        UpdateArrows();
        if (smaller)
            mTrack->Enable();
        else
            mTrack->Disable();
        return;
    }
    // This branch calls none of the bar's virtual functions, which matters because the constructor
    // takes it before the derived class exists.
    mThumb->Disable();
    mThumb->Hide(kShowPlain);
    mBackArrow->SetEnabled(0);
    mForwardArrow->SetEnabled(0);
    mTrack->Disable();
}

void EScrollbar::Rebuild()
{
    // 1. - 3.
    const int16_t length = GetTrackLength();
    double scale = GetScale();
    if (!(scale >= 1.0))
        scale = 1.0; // also a scale that is not a number
    // A track of 200 and a scale of 4 give a thumb of 50. A scale of 40 would give 5, which is
    // raised to 10 below, while a track of 8 limits the thumb to 8.
    const double share = static_cast<double>(length) / scale;
    // At least 10 pixels, and never longer than the track.
    const int16_t thumbLength =
        static_cast<int16_t>(std::min(std::max(share, 10.0), static_cast<double>(length)));
    // With a track of 200 and a thumb of 50 the offset ends at 150, so a content position of 180
    // is cut to 150 and step 6 then moves the content there.
    const int16_t offset = static_cast<int16_t>(std::clamp<int>(GetScrollPixels(), 0, length - thumbLength));
    const CPoint16 position = mOrigin + OnAxis(offset);
    const int16_t width = mOrientation == kScrollHorizontal ? thumbLength : mTrackSize.right;
    const int16_t height = mOrientation == kScrollHorizontal ? mTrackSize.bottom : thumbLength;
    // 4.
    const int16_t layer = mThumb->GetLayer();
    // The thumb's size is fixed when it is made, so a new length needs a new thumb. Its layer is
    // read before the delete, and a pointer taken earlier from GetThumb is invalid from here on.
    delete mThumb;
    mThumb = new EThumb(this, position, layer, width, height, mThumbHighlight, mThumbFace, mThumbShadow,
                        GetTrackRect());
    // 5.
    Enable(1);
    // 6. A position cut at the end: the content follows the thumb.
    if (GetThumbOffset() != GetScrollPixels())
        FollowThumb();
}

// The direction from content to thumb, used after line and page steps: the content has already
// moved, and the thumb makes up the difference.
void EScrollbar::UpdateThumb()
{
    const int16_t delta = static_cast<int16_t>(GetScrollPixels() - GetThumbOffset());
    if (delta != 0)
        mThumb->MoveBy(OnAxis(delta));
    UpdateArrows();
    // Runs a tick, which may delete the bar. It therefore comes last, and the step and page
    // methods touch no member after calling UpdateThumb.
    Wait(0);
}

// The direction from thumb to content, used for drops and direct jumps. The thumb is not moved
// again, so if the content settles on a slightly different offset, the gap remains until the next
// UpdateThumb.
void EScrollbar::FollowThumb()
{
    SetScrollPixels(GetThumbOffset());
    UpdateArrows();
}

void EScrollbar::ScrollToPixels(int16_t offset)
{
    // The thumb limits the offset first and FollowThumb reads it back, so the content never
    // receives the raw value. On a track of 200 with a thumb of 50, asking for 500 scrolls to 150.
    mThumb->SetPosition(mOrigin + OnAxis(offset));
    FollowThumb();
}

void EScrollbar::ScrollToEnd() { ScrollToPixels(static_cast<int16_t>(GetTrackLength() - GetThumbLength())); }

void EScrollbar::StepLine(int32_t direction)
{
    const bool back = mOrientation == kScrollVertical ? direction == 0 : direction == 1;
    // A step past either end would leave the content outside its range.
    if (back ? IsAtStart() : IsAtEnd())
        return;
    if (back)
        LineBack();
    else
        LineForward();
    UpdateThumb();
}

void EScrollbar::PageBack()
{
    // A disabled track also means no paging from code, as when the thumb fills the track.
    if (!mTrack->IsEnabled() || IsAtStart())
        return;
    PageBackStep();
    UpdateThumb();
}

void EScrollbar::PageForward()
{
    if (!mTrack->IsEnabled() || IsAtEnd())
        return;
    PageForwardStep();
    UpdateThumb();
}

// Points on the thumb count as forward: with the thumb at 40, a point at 39 pages back and one at
// 40 pages forward. Unlike PageBack and PageForward, this checks neither the ends nor whether the
// track is enabled; the track's Click tests the ends after each page.
void EScrollbar::PageToward(CPoint16 point)
{
    if (AlongAxis(point) < GetThumbOffset())
        PageBackStep();
    else
        PageForwardStep();
    UpdateThumb();
}

void EScrollbar::ClickBackArrow()
{
    // UpdateArrows disables the arrow at the start, so there this does nothing.
    if (mBackArrow->IsDisabled())
        return;
    mBackArrow->Press(1);
    mBackArrow->SetUp(1);
}

void EScrollbar::ClickForwardArrow()
{
    if (mForwardArrow->IsDisabled())
        return;
    mForwardArrow->Press(1);
    mForwardArrow->SetUp(1);
}

// Asks the virtual end tests, so a derived bar can judge the ends by its content instead of the
// thumb's pixels. It has to run after each change of position, or an arrow would keep the state of
// the old one.
void EScrollbar::UpdateArrows()
{
    mBackArrow->SetEnabled(IsAtStart() ? 0 : 1);
    mForwardArrow->SetEnabled(IsAtEnd() ? 0 : 1);
}
