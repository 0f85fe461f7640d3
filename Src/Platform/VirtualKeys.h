// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The key codes the engine and its modules compare with: the Windows
// virtual-key numbers, which the rest of the program was written against.
// The layer translates every key it sees into one of these.
#include <cstdint>

namespace platform {

enum VirtualKey : int {
    kVkNone = 0,
    kVkBack = 0x08,
    kVkTab = 0x09,
    kVkReturn = 0x0D,
    kVkShift = 0x10,
    kVkControl = 0x11,
    kVkMenu = 0x12, // Alt
    kVkPause = 0x13,
    kVkCapital = 0x14,
    kVkEscape = 0x1B,
    kVkSpace = 0x20,
    kVkPrior = 0x21,
    kVkNext = 0x22,
    kVkEnd = 0x23,
    kVkHome = 0x24,
    kVkLeft = 0x25,
    kVkUp = 0x26,
    kVkRight = 0x27,
    kVkDown = 0x28,
    kVkInsert = 0x2D,
    kVkDelete = 0x2E,
    kVk0 = 0x30, // '0' to '9' are 0x30 to 0x39
    kVkA = 0x41, // 'A' to 'Z' are 0x41 to 0x5A
    kVkNumpad0 = 0x60, // keypad digits 0x60 to 0x69
    kVkMultiply = 0x6A,
    kVkAdd = 0x6B,
    kVkSubtract = 0x6D,
    kVkDecimal = 0x6E,
    kVkDivide = 0x6F,
    kVkF1 = 0x70, // F1 to F12 are 0x70 to 0x7B
    kVkF10 = 0x79,
    kVkF12 = 0x7B,
    kVkLShift = 0xA0,
    kVkRShift = 0xA1,
    kVkLControl = 0xA2,
    kVkRControl = 0xA3,
    kVkLMenu = 0xA4,
    kVkRMenu = 0xA5,
    kVkOem1 = 0xBA,      // ;:
    kVkOemPlus = 0xBB,   // =+
    kVkOemComma = 0xBC,
    kVkOemMinus = 0xBD,
    kVkOemPeriod = 0xBE,
    kVkOem2 = 0xBF,      // /?
    kVkOem3 = 0xC0,      // `~
    kVkOem4 = 0xDB,      // [{
    kVkOem5 = 0xDC,      // backslash
    kVkOem6 = 0xDD,      // ]}
    kVkOem7 = 0xDE,      // '"
};

// The virtual key of an SDL scancode (an SDL_Scancode value), or kVkNone
// for keys the program has no code for.
int VirtualKeyFromScancode(int sdlScancode);

// Key state as the engine asks for it (GetAsyncKeyState, GetKeyState): down
// now, by the keys the layer has seen. Shift, Control and Alt answer for
// either of their left and right keys.
bool IsKeyDown(int virtualKey);
// 0x8000 when down, as the asynchronous key-state query answers.
int16_t AsyncKeyState(int virtualKey);
// Whether the key went down since this was last asked for it (a press and
// release between two questions is not lost); asking clears it.
bool TakeKeyPressedSinceQuery(int virtualKey);
bool IsAltDown();
bool IsControlDown();
bool IsShiftDown();

// The modifier keys held with a key press. A key event carries those of its
// own moment: by the time a batch of events is handled the keys may have
// been let go again, so whoever handles an event asks the event.
struct KeyModifiers {
    bool control = false;
    bool alt = false;
    bool shift = false;
};
// The modifiers held now, for callers that have no event to ask.
KeyModifiers HeldModifiers();

// Records a key going down or up. The event layer calls it; tests use it to
// hold keys down.
void SetKeyDown(int virtualKey, bool down);
// The last mouse position the layer saw, in screen coordinates.
void GetMousePosition(int& x, int& y);
void SetMousePosition(int x, int y);
// VK_LBUTTON: the key-state code of the primary mouse button.
inline constexpr int kVkLButton = 0x01;

// Forgets every held key (focus lost: the releases go to another window).
void ReleaseAllKeys();

} // namespace platform
