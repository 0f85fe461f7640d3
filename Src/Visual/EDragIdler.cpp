#include "Visual/EDragIdler.h"

#include "Engine/Core/CoreCalls.h"
#include "Visual/EAnimation.h"
#include "Visual/ECursorManager.h"
#include "Visual/PressLoop.h"

namespace {
EDragIdler* gCurrentDrag = nullptr;
} // namespace

int16_t WaitForDragStart(CPoint16 half)
{
    const CPoint16 click = ECursorManager::CurrentClickPoint();
    PressLoop loop;
    while (loop.Held()) {
        const CPoint16 p = ECursorManager::CurrentMousePosition();
        if (p.x < click.x - half.x || p.x > click.x + half.x || p.y < click.y - half.y || p.y > click.y + half.y)
            return 1;
        loop.Pass();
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
    mLastPointer = ECursorManager::CurrentClickPoint();
    const CPoint16 grab = mLastPointer - home;
    // Until the button comes up (or a close, or a press held past all
    // reason, which count as letting go where the pointer is).
    PressLoop loop;
    while (loop.Held()) {
        const CPoint16 pos = ECursorManager::CurrentMousePosition();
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
        loop.Pass();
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
