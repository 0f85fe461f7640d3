#include "Visual/PressLoop.h"

#include "Engine/Core/CoreCalls.h"
#include "Platform/Clock.h"
#include "Platform/EventLoop.h"
#include "Engine/Display/MouseCalls.h"
#include "Visual/Base/EDirector.h"
#include "Visual/ECursorManager.h"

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
    // TODO(merge): PumpIfUnlocked on the current director.
    Wait(1);
}

CPoint16 PointerPosition() { return ECursorManager::CurrentMousePosition(); }

int16_t CurrentModifiers()
{
    return static_cast<int16_t>((IsControlKeyDown() ? 1 : 0) | (IsAltKeyDown() ? 2 : 0));
}
