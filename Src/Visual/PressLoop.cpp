#include "Visual/PressLoop.h"

#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/MouseCalls.h"
#include "Platform/Clock.h"
#include "Platform/EventLoop.h"
#include "Visual/Base/EDirector.h"
#include "Visual/ECursorManager.h"
#include "Visual/EDirectorRouting.h"

PressLoop::PressLoop() : mGiveUp(platform::NowMilliseconds() + kTrackPressLimitMs) {}

bool PressLoop::Held()
{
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
    if (EDirector* director = GetCurrentDirector())
        director->PumpIfUnlocked();
    Wait(1);
}
