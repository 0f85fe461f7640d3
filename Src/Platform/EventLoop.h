// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The message side of the window system, as the shell and the engine use it:
// one queue of input and window events (left button down and double click in
// screen coordinates, keys with virtual-key codes, activation, close, paint),
// window timers, and the message loop that drives the idle call. The loop
// sleeps until the next event, the next timer or (while anything animates)
// the next 1/60-second tick instead of spinning a core; with a stepped test
// clock installed it steps that clock instead of sleeping.
#include <cstdint>
#include <functional>

#include "Platform/VirtualKeys.h"

namespace platform {

enum class EventKind {
    None,
    KeyDown,          // key: virtual-key code (repeats while held)
    SysKeyDown,       // a key pressed with Alt (and without Ctrl), and F10
    KeyUp,
    LButtonDown,      // x, y: screen coordinates
    LButtonDoubleClick,
    LButtonUp,
    RButtonDown,
    MouseMove,
    Activate,         // the program became the active application
    Deactivate,       // it stopped being the active one
    Close,            // the window's close button, or a posted close
    Paint,            // the window needs drawing again
    Timer,            // timerId
    Quit,             // ends the message loop with exitCode
    Char,             // text typed without a key of its own (an input
                      // method's composition): key 0, text the character
};

struct Event {
    EventKind kind = EventKind::None;
    int key = 0;
    int x = 0;
    int y = 0;
    int timerId = 0;
    int exitCode = 0;
    bool outsideView = false; // a press on the frame around the screen
    // The Windows-1252 character a KeyDown typed in the keyboard's layout,
    // 0 when it typed none (see TextInput.h).
    unsigned char text = 0;
    // Modifier keys as they were when the event happened (the synchronous
    // key state; IsKeyDown answers for now).
    bool control = false;
    bool alt = false;
    bool shift = false;

    KeyModifiers Modifiers() const
    {
        KeyModifiers m;
        m.control = control;
        m.alt = alt;
        m.shift = shift;
        return m;
    }
};

// Moves whatever the window system has into the program's queue,
// translating it. Key events also update the key-state table.
void PumpEvents();
// How often the window system has been asked for events (tests).
uint64_t WindowSystemPumpCount();

// Takes the oldest queued event; false when the queue is empty (does not pump).
bool TakeEvent(Event& out);
// Takes the oldest queued event of that kind, leaving the others in order.
bool TakeEventOfKind(EventKind kind, Event& out);
// Whether an event of that kind waits; with remove, it is taken away.
bool HasEventOfKind(EventKind kind, bool remove = false);
bool HasPendingEvents();
// Appends an event, as PostMessage does.
void PostEvent(const Event& event);
// Removes every queued event for which the test is true.
void RemoveEvents(const std::function<bool(const Event&)>& test);
// Drops the whole queue (tests, and the end of the program).
void ClearEvents();

// Window timers: a Timer event for `id` every periodMs milliseconds, made by
// the message loop when it is due and no such event is already waiting, as
// window timers behave. Setting an existing id restarts it.
void SetTimer(int id, uint32_t periodMs);
void KillTimer(int id);
bool IsTimerSet(int id);
// Queues the Timer events that are due now.
void QueueDueTimers();

// A close that arrived while the engine was inside one of its own loops (a
// wait, a drag, a fade): those loops end when they see it, and the shutdown
// runs from the top-level loop.
void SetQuitPending(bool pending);
bool IsQuitPending();

// Milliseconds until the next 1/60-second boundary of the clock (1 to 17).
uint32_t MillisecondsToNextTick();

// Waits until a new event arrives or `timeoutMs` pass, whichever is first;
// events already waiting in the queue do not end the wait.
// With a test clock installed the clock is stepped by the timeout instead.
void WaitForEvents(uint32_t timeoutMs);

// What the message loop serves.
class MessageTarget {
public:
    virtual ~MessageTarget() = default;
    // Each event the loop takes, Quit excepted.
    virtual void OnEvent(const Event& event) = 0;
    // Called when the queue is empty; the loop waits for the next tick
    // boundary before calling it again (longer while nothing animates, see
    // NoteDisplayChanged).
    virtual bool OnIdle(long count) = 0;
    // Checked after each pass: work the top-level loop must do itself (a
    // pending quit). Return true when the loop should end at once.
    virtual bool AfterPass() { return false; }
};

// A present put a changed picture on the display (the window calls it):
// the message loop goes on calling the idle at every tick while that
// happens. After a second of ticks without a change or input, nothing
// animates: the idle call waits for the next event or timer (timer 1 runs
// the engine's tick meanwhile), and the next change or input brings the
// per-tick idle back.
void NoteDisplayChanged();
// How often the message loop has gone to sleep (tests).
uint64_t MessageLoopWaitCount();

// Runs until a Quit event arrives (its exit code is the result) or
// AfterPass asks to end (result 0).
int RunMessageLoop(MessageTarget& target);

} // namespace platform
