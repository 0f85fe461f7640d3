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

// Runs the action, says on standard error that the display was lost and ends
// the process with status 1, running no destructor and no atexit function.
[[noreturn]] void EndForLostDisplay();

} // namespace platform
