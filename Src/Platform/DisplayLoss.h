// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The end of the program when the display server goes away under it.
//
// The X library's own answer to a broken connection is exit(), which runs
// the static application objects' destructors: they close windows and free
// what the dead connection still holds, and the X library aborts or the heap
// is corrupted on the way. Instead the program saves its files and ends at
// once, touching the window system no more.
#include <functional>

namespace platform {

// What the end does first: saves what must be saved (the settings), without
// touching the window system. Empty: nothing.
void SetDisplayLostAction(std::function<void()> action);

// Puts EndForLostDisplay in the X library's place for a broken connection,
// for every connection the process has (the window's and the message
// boxes'). True when the X library is in the process (the window system runs
// on X) and the handler is in place; false otherwise, with nothing to catch.
bool CatchDisplayLoss();

// For where CatchDisplayLoss could not put the handler in place although the
// window system runs on X: the X library then ends a broken connection with
// exit(). While guarded, exit() ends the process as EndForLostDisplay does
// (through a function registered with atexit, which runs before the
// destructors of every static object made before it); the guard is taken
// off before the program's own end, which runs its destructors as usual.
void GuardExitForLostDisplay(bool guarded);
bool IsExitGuardedForLostDisplay();

// Runs the action, says on standard error that the display was lost and ends
// the process with status 1, running no destructor and no atexit function.
[[noreturn]] void EndForLostDisplay();

} // namespace platform
