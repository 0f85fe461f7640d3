// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/EDragRectangularSelection.h"

#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/BitmapRoutines.h"
#include "Visual/Base/VisualClock.h"
#include "Visual/ECursorManager.h"
#include "Visual/EDragIdler.h"
#include "Visual/EVisualItem.h"
#include "Visual/PressLoop.h"

namespace {
// Keeps at most one frame: a bitmap wrapped in an animation, redrawn with shifted dashes on each
// tick. SetRect builds the frame and Clear destroys it, so a null mAnimation is what an empty
// selection means. TrackRubberBand rebuilds the frame for each new pointer position, while
// DragSelection lends the finished one to an EDragIdler, whose questions come back through the
// animation to the selection's virtual methods.
constexpr int16_t kDashLength = 3;
}

EDragRectangularSelection::ESelectionAnimation::ESelectionAnimation(EDragRectangularSelection* selection,
                                                                    CPoint16 position, int16_t bitmap)
    : EAnimation(nullptr, position, kSelectionLayer, bitmap, 0, 1), mSelection(selection)
{
}

EDragRectangularSelection::ESelectionAnimation::~ESelectionAnimation() = default;

int16_t EDragRectangularSelection::ESelectionAnimation::IsClickableAt(CPoint16, int16_t) { return 0; }
int16_t EDragRectangularSelection::ESelectionAnimation::CanDrag() { return mSelection->CanDrag(); }
int16_t EDragRectangularSelection::ESelectionAnimation::DragStepQuick() { return mSelection->DragStepQuick(); }
int16_t EDragRectangularSelection::ESelectionAnimation::AcceptDrop() { return mSelection->AcceptDrop(); }

EDragRectangularSelection::EDragRectangularSelection(EDirector* owner, int16_t colour1, int16_t colour2)
    : EIdler(owner), mColour1(colour1), mColour2(colour2)
{
}

EDragRectangularSelection::~EDragRectangularSelection() { Clear(); }

int16_t EDragRectangularSelection::AcceptRect(const CRect16&) { return 1; }
int16_t EDragRectangularSelection::CanDrag() { return 1; }
int16_t EDragRectangularSelection::DragStepQuick() { return 0; }
int16_t EDragRectangularSelection::AcceptDrop() { return 1; }

void EDragRectangularSelection::DrawFrame()
{
    // The dashes go into the animation's own bitmap, so the caller has to invalidate the animation
    // afterwards, and mAnimation must not be null.
    const int16_t bitmap = mAnimation->GetResourceId();
    CRect16 whole;
    GetBitmapRect(&whole, bitmap);
    DashFrameBitmapRect(bitmap, whole, mColour1, mColour2, kDashLength, mPhase, 1);
}

int16_t EDragRectangularSelection::Tick()
{
    if (mAnimation) {
        DrawFrame();
        mAnimation->Invalidate();
        RequestRedraw();
    }
    // Phases run 0, 1, 2, one for each step along a dash. A shift by the whole length of 3 looks
    // like the two colours trading places, so the swap with phase 0 continues the crawl without a
    // jump; the limit has to follow kDashLength.
    if (++mPhase > 2) {
        const int16_t c = mColour1;
        mColour1 = mColour2;
        mColour2 = c;
        mPhase = 0;
    }
    return 0;
}

CRect16 EDragRectangularSelection::GetRect() const
{
    return mAnimation ? mAnimation->GetFrameRect() : kNullRect;
}

void EDragRectangularSelection::SetRect(const CRect16& rect, int16_t startTicking)
{
    // An equal rect leaves the running state alone too: startTicking is not looked at.
    if (rect == GetRect())
        return;
    Clear();
    const int16_t bitmap = NewBitmap(rect.Width(), rect.Height(), 1);
    if (bitmap < 0)
        return; // no memory for the frame: no selection
    FillBitmap(bitmap, 0, 0);
    mAnimation = new ESelectionAnimation(this, CPoint16(rect.left, rect.top), bitmap);
    DrawFrame();
    mAnimation->Invalidate();
    if (startTicking)
        Start(kDashInterval, IdleTickCount());
}

void EDragRectangularSelection::Clear()
{
    if (!mAnimation)
        return;
    Stop();
    delete mAnimation;
    mAnimation = nullptr;
}

void EDragRectangularSelection::HideRect()
{
    if (mAnimation)
        mAnimation->Hide(kShowPlain);
}

void EDragRectangularSelection::ShowRect()
{
    if (mAnimation)
        mAnimation->Show(kShowPlain);
}

int16_t EDragRectangularSelection::TrackRubberBand(CPoint16 startBox, const CRect16& bounds)
{
    // The wait comes before Clear, so a click that stays in the box leaves the old selection
    // standing.
    if (startBox != kNullPoint && !WaitForDragStart(startBox))
        return 0;
    Clear();
    const CPoint16 click = ECursorManager::CurrentClickPoint();
    CPoint16 last = click;
    // The loop's ticks may delete the selection: it is asked for after each.
    PressLoop loop(this);
    while (loop.Held()) {
        const CPoint16 p = ECursorManager::CurrentMousePosition();
        if (p != last) {
            Clear();
            if (p != click) {
                const CRect16 r = RectFromPoints(click, p) & bounds;
                if (!r.IsEmpty()) {
                    // The dashes stand still while spanning, as the next move replaces the frame
                    // anyway; an accepted one starts crawling below.
                    SetRect(r, 0);
                    Wait(0);
                    if (loop.Gone())
                        return 0;
                }
            }
            last = p;
        }
        loop.Pass();
    }
    // Gone is asked first, as IsEmpty reads a member of the selection.
    if (loop.Gone() || IsEmpty())
        return 0;
    if (AcceptRect(GetRect())) {
        Start(kDashInterval, IdleTickCount());
        return 1;
    }
    Clear();
    return 0;
}

int16_t EDragRectangularSelection::DragSelection(CPoint16 startBox, const CRect16& bounds)
{
    if (IsEmpty())
        return 0;
    Stop();
    int16_t answer = 0;
    const EWeakRef<EDragRectangularSelection> self(this);
    {
        // The inner block ends the drag object, and with it Current, before the selection is
        // looked at again.
        EDragIdler drag(mAnimation, 1);
        answer = drag.Drag(startBox, bounds);
    }
    if (!self.Get())
        return 0;
    // A refused drag crawls on as well; only a frame cleared during the drag has nothing to start.
    if (!IsEmpty())
        Start(kDashInterval, IdleTickCount());
    return answer;
}
