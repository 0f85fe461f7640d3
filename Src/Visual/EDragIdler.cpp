// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/EDragIdler.h"

#include "Engine/Core/CoreCalls.h"
#include "Visual/EAnimation.h"
#include "Visual/ECursorManager.h"
#include "Visual/PressLoop.h"

namespace {
// Runs a drag as one blocking call: an optional wait for the pointer to leave a start box, then a
// loop that moves the item after the pointer, then the question whether the drop is accepted. The
// running object is published through gCurrentDrag for Current to hand out.
EDragIdler* gCurrentDrag = nullptr;
} // namespace

int16_t WaitForDragStart(CPoint16 half)
{
    const CPoint16 click = ECursorManager::CurrentClickPoint();
    PressLoop loop;
    while (loop.Held()) {
        const CPoint16 p = ECursorManager::CurrentMousePosition();
        // With a half size of 3 and a click at x 100, 97 to 103 still waits and 104 starts the
        // drag.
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
    // A drag constructed later has taken the pointer over and must keep it.
    if (gCurrentDrag == this)
        gCurrentDrag = nullptr;
}

EDragIdler* EDragIdler::Current() { return gCurrentDrag; }

int16_t EDragIdler::Drag(CPoint16 startBox, const CRect16& bounds)
{
    if (!mItem.Get())
        return 0;
    if (startBox != kNullPoint && !WaitForDragStart(startBox))
        return 0;
    EAnimation* item = mItem.Get();
    if (!item || !item->CanDrag())
        return 0;
    const CPoint16 home = item->GetLocation();
    mLastPointer = ECursorManager::CurrentClickPoint();
    // Keeps the pointer on the same spot of the item: click 50 and home 30 give 20, so a pointer
    // at 65 asks for 45.
    const CPoint16 grab = mLastPointer - home;
    // Until the button comes up (or a close, or a press held past all
    // reason, which count as letting go where the pointer is). Every tick
    // may delete the item: it is asked for again after each one.
    PressLoop loop(item);
    while (loop.Held()) {
        item = mItem.Get();
        const CPoint16 pos = ECursorManager::CurrentMousePosition();
        if (pos != mLastPointer) {
            const CPoint16 current = item->GetLocation();
            const CPoint16 target =
                KeepInside(pos - grab, current, item->GetFrameRect(), item->GetOpaqueRect(), bounds);
            if (target != current) {
                item->SetPosition(target);
                if (item->DragStepQuick())
                    Wait(0);
                else
                    item->WaitUntilDone();
            }
            // Noted even when the bounds held the item still, so that a resting pointer costs no
            // second calculation.
            mLastPointer = pos;
        }
        if (loop.Gone())
            break;
        loop.Pass();
    }
    item = mItem.Get();
    if (!item)
        return 0;
    if (item->AcceptDrop())
        return 1;
    if (!mJumpBack) {
        item->MoveTo(home, 1, 10);
    } else if (item->GetLocation() != home) {
        item->SetPosition(home);
        item->WaitUntilDone();
    }
    return 0;
}
