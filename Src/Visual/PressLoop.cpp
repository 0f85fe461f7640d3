#include "Visual/PressLoop.h"

#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/MouseCalls.h"
#include "Platform/Clock.h"
#include "Platform/EventLoop.h"
#include "Visual/Base/EDirector.h"

// TODO(merge): the cursor manager (anim) and the current director (core).
#if __has_include("Visual/ECursorManager.h")
#include "Visual/ECursorManager.h"
#define ZARAVI_HAVE_CURSOR_MANAGER 1
#endif

namespace {

bool ButtonDown()
{
#ifdef ZARAVI_HAVE_CURSOR_MANAGER
    if (ECursorManager* manager = ECursorManager::Instance())
        return manager->IsButtonDown() != 0;
#endif
    return IsButtonDown() != 0;
}

} // namespace

PressLoop::PressLoop() : mGiveUp(platform::NowMilliseconds() + kTrackPressLimitMs) {}

bool PressLoop::Held()
{
    if (platform::IsQuitPending()) {
        mClosed = true;
        return false;
    }
    if (platform::NowMilliseconds() >= mGiveUp)
        return false;
    return ButtonDown();
}

void PressLoop::Pass()
{
    Wait(1);
}

CPoint16 PointerPosition()
{
#ifdef ZARAVI_HAVE_CURSOR_MANAGER
    if (ECursorManager* manager = ECursorManager::Instance())
        return manager->GetMousePosition();
#endif
    int16_t x = 0, y = 0;
    GetMouseState(&x, &y);
    return CPoint16(x, y);
}

int16_t CurrentModifiers()
{
    return static_cast<int16_t>((IsControlKeyDown() ? 1 : 0) | (IsAltKeyDown() ? 2 : 0));
}
