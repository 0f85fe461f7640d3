// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/Base/EIdler.h"

#include "Visual/Base/EDirector.h"
#include "Visual/Base/EIdleList.h"
#include "Visual/Base/VisualClock.h"

EIdler::EIdler(EDirector* owner) : mOwner(owner) {}

EIdler::~EIdler()
{
    EIdler::Stop();
    // Also when it stopped itself during a pass and still holds its slot.
    if (mList)
        mList->Remove(this);
    if (mAdoptedBy)
        mAdoptedBy->Disown(this);
}

int16_t EIdler::Tick() { return mOwner ? mOwner->OnIdlerTick(this) : 1; }

void EIdler::Finished() {}

void EIdler::Stop()
{
    if (IsScheduled())
        Unschedule();
}

void EIdler::Start(int32_t interval, int32_t startTick)
{
    mInterval = interval;
    Stop();
    Schedule(startTick);
}

void EIdler::Schedule(int32_t startTick)
{
    mDueTick = startTick + mInterval;
    if (!mList)
        EIdleList::Current().Append(this);
}

void EIdler::Unschedule()
{
    mDueTick = -1;
    // An idler that stops itself while the pass holds it keeps its slot
    // until the pass has finished with it.
    if (mList && !(mRunning && mList->IsRunning()))
        mList->Remove(this);
}

void EIdler::SetInterval(int32_t interval)
{
    if (IsScheduled())
        mDueTick += interval - mInterval;
    mInterval = interval;
}

void RunIdlers()
{
    EIdleList& list = EIdleList::Current();
    if (list.IsRunning())
        return;
    list.Run(IdleTickCount());
}
