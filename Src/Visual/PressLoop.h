// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the buttons' modal loops share. While the mouse button is held, a
// press tracking or repeat loop keeps the current director pumped (hover
// tracking, then the idle list), lets the engine tick and sleeps until the
// next tick, so the screen lives on and no core spins. A loop ends when the
// button comes up, when a close waits (the top-level loop carries it out),
// or after a long bound, as if the button had come up where the pointer is.
//
// A loop works on an object (the button, the picture being dragged, the
// scroll bar) that the ticks of its passes may delete: the loop holds it
// by a checked handle and ends once it is gone.
#include <cstdint>

#include "Foundation/EWeakRef.h"

class PressLoop {
public:
    // `object` (may be null) is what the loop works on.
    explicit PressLoop(const ETrackable* object = nullptr);

    // Whether the loop goes on: the button is held, no close waits, the
    // bound has not passed and the object is still there.
    bool Held();
    // Whether the object the loop works on is gone: the caller then
    // touches nothing of it.
    bool Gone() const { return mHolds && !mObject.Get(); }
    // The end of one pass: the current director's pump (unless locked, and
    // once a tick), then the engine runs until the next tick.
    void Pass();
    // Whether the loop ended on a close.
    bool Closed() const { return mClosed; }

private:
    EWeakRef<const ETrackable> mObject;
    bool mHolds;
    uint64_t mGiveUp;
    bool mClosed = false;
};
