// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two timed behaviours every animation carries: blinking, and the iris
// that opens or closes its picture edge by edge.
#include <cstdint>

#include "Engine/Core/CRect16.h"
#include "Visual/Base/EIdler.h"

class EAnimation;

class MBlinker : public EIdler {
public:
    MBlinker(EDirector* owner, EAnimation* animation);

    // StopBlinking, then hides at once and alternates from the start tick.
    void Start(int16_t hiddenTicks, int16_t shownTicks, int32_t startTick);
    // When blinking: stops, and the picture is shown plainly.
    void StopBlinking();
    // Hides a shown picture (interval: the hidden ticks) or shows a hidden
    // one (interval: the shown ticks); never finishes.
    int16_t Tick() override;

private:
    EAnimation* mAnimation;
    int16_t mHiddenTicks = 0;
    int16_t mShownTicks = 0;
};

class MIrisOpenClose : public EIdler {
public:
    MIrisOpenClose(EDirector* owner, EAnimation* animation);

    void Begin(const CRect16& start, const CRect16& target, int16_t steps, int32_t interval);
    // Opens from the centre of the picture's bounds to its image rect.
    void Open(int16_t steps, int32_t interval);
    // Closes the current bounds to their centre, then hides the picture.
    void Close(int16_t steps, int32_t interval);
    int16_t Tick() override;

private:
    EAnimation* mAnimation;
    CRect16 mTarget;
    CRect16 mStep;
    CRect16 mSavedClip;
    int16_t mSteps = 0;
    int16_t mStepsDone = 0;
};
