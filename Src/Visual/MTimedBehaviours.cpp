// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/MTimedBehaviours.h"

#include "Visual/Base/VisualClock.h"
#include "Visual/EAnimation.h"

// Changes a picture's visibility over idle ticks: blinking toggles it between shown and hidden,
// while the iris moves its clip rectangle edge by edge. Starting either one stores its settings
// and schedules it. Tick then does the stepping, returning 0 to go on and 1 once finished.
MBlinker::MBlinker(EDirector* owner, EAnimation* animation) : EIdler(owner), mAnimation(animation) {}

void MBlinker::Start(int16_t hiddenTicks, int16_t shownTicks, int32_t startTick)
{
    // A picture that a running blink left hidden is shown again first, so the new blink's first
    // tick hides it.
    StopBlinking();
    mHiddenTicks = hiddenTicks;
    mShownTicks = shownTicks;
    EIdler::Start(0, startTick);
}

void MBlinker::StopBlinking()
{
    // A picture hidden while no blink runs stays hidden.
    if (!IsScheduled())
        return;
    Stop();
    mAnimation->Show(kShowPlain);
}

int16_t MBlinker::Tick()
{
    if (mAnimation->IsVisible()) {
        mAnimation->Hide(kShowPlain);
        SetInterval(mHiddenTicks);
    } else {
        mAnimation->Show(kShowPlain);
        SetInterval(mShownTicks);
    }
    return 0;
}

MIrisOpenClose::MIrisOpenClose(EDirector* owner, EAnimation* animation) : EIdler(owner), mAnimation(animation) {}

void MIrisOpenClose::Begin(const CRect16& start, const CRect16& target, int16_t steps, int32_t interval)
{
    Stop();
    if (steps < 1)
        steps = 1;
    mSteps = steps;
    mTarget = target;
    const CRect16 travel = target - start;
    // Division drops the remainder: an edge travelling 50 in 8 steps moves 6 a tick and reaches
    // 48; the extra final tick makes up for the rest.
    mStep = CRect16(travel.left / steps, travel.top / steps, travel.right / steps, travel.bottom / steps);
    EIdler::Start(interval, IdleTickCount());
    mStepsDone = 0;
}

void MIrisOpenClose::Open(int16_t steps, int32_t interval)
{
    const CRect16 image = mAnimation->GetImageRect();
    if (image.IsEmpty())
        return;
    mSavedClip = mAnimation->GetBounds();
    const CPoint16 centre = mAnimation->GetCenterOffset();
    const CRect16 closed(centre, centre);
    // Clipped to nothing before it is shown, so the whole picture does not flash up ahead of the
    // first step.
    mAnimation->SetClipRect(closed, 1);
    mAnimation->Show(kShowPlain);
    Begin(closed, image, steps, interval);
}

void MIrisOpenClose::Close(int16_t steps, int32_t interval)
{
    const CRect16 bounds = mAnimation->GetBounds();
    if (bounds.IsEmpty())
        return;
    // A close that cuts an opening short keeps the clip the picture had
    // before the opening, not the half-open one it has now.
    if (!IsScheduled())
        mSavedClip = bounds;
    const CPoint16 centre = mAnimation->GetCenterOffset();
    Begin(bounds, CRect16(centre, centre), steps, interval);
}

int16_t MIrisOpenClose::Tick()
{
    if (mStepsDone < mSteps) {
        mAnimation->SetClipRect(mAnimation->GetBounds() + mStep, 1);
        ++mStepsDone;
        return 0;
    }
    const CRect16 image = mAnimation->GetImageRect();
    // Back to what the picture had before: its own clip, or none at all.
    mAnimation->SetClipRect(mSavedClip != image ? mSavedClip : kScreenRect, 1);
    // Close aims at an empty rectangle and Open at a non-empty one, which tells them apart here.
    if (mTarget.IsEmpty())
        mAnimation->Hide(kShowPlain);
    return 1;
}
