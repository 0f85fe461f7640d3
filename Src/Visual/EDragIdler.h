// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The modal drag loop: a picture follows the pointer while the button is
// held, kept inside a bounds rect, and decides at the end whether it may
// stay where it was dropped; refused, it glides (or jumps) back.
#include <cstdint>

#include "Engine/Core/CPoint16.h"
#include "Engine/Core/CRect16.h"
#include "Foundation/EWeakRef.h"

class EAnimation;

class EDragIdler {
public:
    // Becomes the program's current drag until it is destroyed.
    EDragIdler(EAnimation* item, int16_t jumpBack);
    virtual ~EDragIdler();
    EDragIdler(const EDragIdler&) = delete;
    EDragIdler& operator=(const EDragIdler&) = delete;

    // A start box of (-1, -1) starts at once; any other is the half size of
    // the box the pointer must leave first. 1 when the item stays where it
    // was dropped; 0 also when a tick of the drag deleted the item.
    int16_t Drag(CPoint16 startBox, const CRect16& bounds);

    // The drag running now, or null.
    static EDragIdler* Current();

    // Where the item goes for a pointer target: the frame (or, when the
    // frame does not fit the bounds after the move, the opaque box) is kept
    // inside the bounds, top before bottom and left before right.
    static constexpr CPoint16 KeepInside(CPoint16 target, CPoint16 current, const CRect16& frame, const CRect16& opaque,
                               const CRect16& bounds);

private:
    int16_t mJumpBack;
    CPoint16 mLastPointer;
    // Held across the drag's ticks, which may delete it.
    EWeakRef<EAnimation> mItem;
};

constexpr CPoint16 EDragIdler::KeepInside(CPoint16 target, CPoint16 current, const CRect16& frame,
                                          const CRect16& opaque, const CRect16& bounds)
{
    const CPoint16 delta = target - current;
    CRect16 probe = frame + delta;
    if (!bounds.Contains(probe))
        probe = opaque + delta;
    if (probe.top < bounds.top)
        target.y = static_cast<int16_t>(target.y + (bounds.top - probe.top));
    else if (probe.bottom > bounds.bottom)
        target.y = static_cast<int16_t>(target.y - (probe.bottom - bounds.bottom));
    if (probe.left < bounds.left)
        target.x = static_cast<int16_t>(target.x + (bounds.left - probe.left));
    else if (probe.right > bounds.right)
        target.x = static_cast<int16_t>(target.x - (probe.right - bounds.right));
    return target;
}

// Waits, pumping, while the button is held: 1 as soon as the pointer leaves
// the box of the half size around the click point (its edges belong to
// it), 0 when the button comes up first, the program is being closed or
// the press is held past all reason.
int16_t WaitForDragStart(CPoint16 halfSize);
