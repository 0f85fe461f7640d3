#pragma once
// What the buttons' modal loops share. While the mouse button is held, a
// press tracking or repeat loop keeps the current director pumped (hover
// tracking, then the idle list), lets the engine tick and sleeps until the
// next tick, so the screen lives on and no core spins. A loop ends when the
// button comes up, when a close waits (the top-level loop carries it out),
// or after a long bound, as if the button had come up where the pointer is.
#include <cstdint>

class PressLoop {
public:
    PressLoop();

    // Whether the loop goes on: the button is held, no close waits and the
    // bound has not passed.
    bool Held();
    // The end of one pass: the current director's pump (unless locked, and
    // once a tick), then the engine runs until the next tick.
    void Pass();
    // Whether the loop ended on a close.
    bool Closed() const { return mClosed; }

private:
    uint64_t mGiveUp;
    bool mClosed = false;
};
