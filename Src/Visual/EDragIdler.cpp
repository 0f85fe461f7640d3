#include "Visual/EDragIdler.h"

#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/MouseCalls.h"
#include "Platform/EventLoop.h"
#include "Visual/Base/EDirector.h"
#include "Visual/EAnimation.h"
#include "Visual/ECursorManager.h"
// The module's director stack comes with the module object; until it is
// there the loops have no director to pump.
#if __has_include("Visual/EObjectCORE.h")
#include "Visual/EObjectCORE.h"
#define ZARAVI_DRAG_DIRECTOR_STACK 1
#endif

namespace {
EDragIdler* gCurrentDrag = nullptr;
} // namespace

namespace modalloop {

CPoint16 Position() { return ECursorManager::CurrentMousePosition(); }
CPoint16 ClickPoint() { return ECursorManager::CurrentClickPoint(); }
bool ButtonDown() { return ECursorManager::CurrentButtonDown(); }

void Pump()
{
#ifdef ZARAVI_DRAG_DIRECTOR_STACK
    if (EDirector* director = GetCurrentDirector())
        director->PumpIfUnlocked();
#endif
    // Then the engine runs until the next tick: the rest of the screen
    // lives on while the mouse is held, and the loop does not spin.
    Wait(1);
}

bool Closing() { return platform::IsQuitPending(); }

} // namespace modalloop

int16_t WaitForDragStart(CPoint16 half)
{
    const CPoint16 click = modalloop::ClickPoint();
    while (modalloop::ButtonDown() && !modalloop::Closing()) {
        const CPoint16 p = modalloop::Position();
        if (p.x < click.x - half.x || p.x > click.x + half.x || p.y < click.y - half.y || p.y > click.y + half.y)
            return 1;
        modalloop::Pump();
    }
    return 0;
}

EDragIdler::EDragIdler(EAnimation* item, int16_t jumpBack) : mJumpBack(jumpBack), mItem(item)
{
    gCurrentDrag = this;
}

EDragIdler::~EDragIdler()
{
    if (gCurrentDrag == this)
        gCurrentDrag = nullptr;
}

EDragIdler* EDragIdler::Current() { return gCurrentDrag; }

int16_t EDragIdler::Drag(CPoint16 startBox, const CRect16& bounds)
{
    if (!mItem)
        return 0;
    if (startBox != kNullPoint && !WaitForDragStart(startBox))
        return 0;
    if (!mItem->CanDrag())
        return 0;
    const CPoint16 home = mItem->GetLocation();
    mLastPointer = modalloop::ClickPoint();
    const CPoint16 grab = mLastPointer - home;
    while (modalloop::ButtonDown() && !modalloop::Closing()) {
        const CPoint16 pos = modalloop::Position();
        if (pos != mLastPointer) {
            const CPoint16 current = mItem->GetLocation();
            const CPoint16 target =
                KeepInside(pos - grab, current, mItem->GetFrameRect(), mItem->GetOpaqueRect(), bounds);
            if (target != current) {
                mItem->SetPosition(target);
                if (mItem->DragStepQuick())
                    Wait(0);
                else
                    mItem->WaitUntilDone();
            }
            mLastPointer = pos;
        }
        modalloop::Pump();
    }
    if (mItem->AcceptDrop())
        return 1;
    if (!mJumpBack) {
        mItem->MoveTo(home, 1, 10);
    } else if (mItem->GetLocation() != home) {
        mItem->SetPosition(home);
        mItem->WaitUntilDone();
    }
    return 0;
}
