// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/PressLoop.h"

#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/MouseCalls.h"
#include "Platform/Clock.h"
#include "Platform/EventLoop.h"
#include "Visual/ECursorManager.h"
#include "Visual/EDirectorRouting.h"

PressLoop::PressLoop(const ETrackable* object)
    : mObject(object), mHolds(object != nullptr), mGiveUp(platform::NowMilliseconds() + kTrackPressLimitMs)
{
}

bool PressLoop::Held()
{
    if (Gone())
        return false;
    if (platform::IsQuitPending()) {
        mClosed = true;
        return false;
    }
    if (platform::NowMilliseconds() >= mGiveUp)
        return false;
    return ECursorManager::CurrentButtonDown();
}

void PressLoop::Pass()
{
    // The wait's engine ticks run the module's tick entry, which pumps the
    // director too: the pump runs once a tick, whichever asks first.
    PumpCurrentDirector();
    Wait(1);
}
