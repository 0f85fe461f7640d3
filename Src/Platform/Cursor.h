// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The mouse pointer's looks and the mouse itself: colour cursors made from
// a 32 x 32 picture with a hot spot, the system's arrow and wait cursors,
// showing and hiding with a counter, and capturing the mouse while a
// button is tracked. Without a display everything is remembered but
// nothing is shown, so the engine runs the same way in tests.
#include <cstdint>

namespace platform {

inline constexpr int kCursorSide = 32;

// An opaque colour cursor; null is none.
struct ColorCursor;

// 32 x 32 pixels 0xAARRGGBB (alpha 0 transparent), top row first. Null
// when the cursor cannot be made; the caller then keeps the system's.
ColorCursor* CreateColorCursor(const uint32_t* argb, int hotX, int hotY);
// Destroying the current cursor puts the system arrow back first.
void DestroyColorCursor(ColorCursor* cursor);

enum class SystemCursor { Arrow, Wait };
void SetSystemCursor(SystemCursor which);
void SetColorCursor(ColorCursor* cursor);
// What shows now: a colour cursor (null when a system cursor shows) and,
// for a system cursor, which.
ColorCursor* CurrentColorCursor();
SystemCursor CurrentSystemCursor();
// The hot spot a colour cursor was made with.
void ColorCursorHotSpot(const ColorCursor* cursor, int& x, int& y);

// The show counter: the cursor shows while it is 0 or more. Each returns
// the counter after the change.
int ShowCursor();
int HideCursor();
int CursorShowCount();

// Mouse capture while a press is tracked: the button's release comes to us
// wherever the pointer is.
void CaptureMouse(bool on);
bool IsMouseCaptured();

// Back to the start (tests, and the end of the program).
void ResetCursors();

} // namespace platform
