// SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform/VirtualKeys.h"

#include <SDL.h>

#include <array>

namespace platform {
namespace {

// Indexed by virtual-key number. Slot 0 (kVkNone) is never set, because SetKeyDown ignores it.
std::array<bool, 256>& KeyTable()
{
    static std::array<bool, 256> keys{};
    return keys;
}

// Keys pressed since their state was last asked for (AsyncKeyState's low
// bit): a press and release between two questions is not lost.
std::array<bool, 256>& PressedTable()
{
    static std::array<bool, 256> pressed{};
    return pressed;
}

int gMouseX = 0;
int gMouseY = 0;

// The range check comes before the indexing, so kVkNone and codes outside the table read as up.
bool Held(int vk) { return vk > 0 && vk < 256 && KeyTable()[static_cast<size_t>(vk)]; }

} // namespace

// Keys that run consecutively in both numberings are mapped by offset, the rest one by one in the
// switch. SDL_SCANCODE_C is two past SDL_SCANCODE_A, which gives 0x41 + 2 = 0x43.
int VirtualKeyFromScancode(int code)
{
    const auto sc = static_cast<SDL_Scancode>(code);
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return kVkA + (sc - SDL_SCANCODE_A);
    // SDL numbers 0 after 9 while the virtual keys start with 0, so this range begins at 1 and the
    // switch handles 0: the 3 key gives 0x30 + 1 + 2 = 0x33. The keypad digits follow the same
    // pattern.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return kVk0 + 1 + (sc - SDL_SCANCODE_1);
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        return kVkF1 + (sc - SDL_SCANCODE_F1);
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9)
        return kVkNumpad0 + 1 + (sc - SDL_SCANCODE_KP_1);
    switch (sc) {
    case SDL_SCANCODE_0: return kVk0;
    case SDL_SCANCODE_KP_0: return kVkNumpad0;
    case SDL_SCANCODE_BACKSPACE: return kVkBack;
    case SDL_SCANCODE_TAB: return kVkTab;
    // Both Enter keys share one code, so the key table cannot tell them apart.
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return kVkReturn;
    case SDL_SCANCODE_LSHIFT: return kVkLShift;
    case SDL_SCANCODE_RSHIFT: return kVkRShift;
    case SDL_SCANCODE_LCTRL: return kVkLControl;
    case SDL_SCANCODE_RCTRL: return kVkRControl;
    case SDL_SCANCODE_LALT: return kVkLMenu;
    case SDL_SCANCODE_RALT: return kVkRMenu;
    case SDL_SCANCODE_PAUSE: return kVkPause;
    case SDL_SCANCODE_CAPSLOCK: return kVkCapital;
    case SDL_SCANCODE_ESCAPE: return kVkEscape;
    case SDL_SCANCODE_SPACE: return kVkSpace;
    case SDL_SCANCODE_PAGEUP: return kVkPrior;
    case SDL_SCANCODE_PAGEDOWN: return kVkNext;
    case SDL_SCANCODE_END: return kVkEnd;
    case SDL_SCANCODE_HOME: return kVkHome;
    case SDL_SCANCODE_LEFT: return kVkLeft;
    case SDL_SCANCODE_UP: return kVkUp;
    case SDL_SCANCODE_RIGHT: return kVkRight;
    case SDL_SCANCODE_DOWN: return kVkDown;
    case SDL_SCANCODE_INSERT: return kVkInsert;
    case SDL_SCANCODE_DELETE: return kVkDelete;
    case SDL_SCANCODE_KP_MULTIPLY: return kVkMultiply;
    case SDL_SCANCODE_KP_PLUS: return kVkAdd;
    case SDL_SCANCODE_KP_MINUS: return kVkSubtract;
    case SDL_SCANCODE_KP_PERIOD: return kVkDecimal;
    case SDL_SCANCODE_KP_DIVIDE: return kVkDivide;
    case SDL_SCANCODE_SEMICOLON: return kVkOem1;
    case SDL_SCANCODE_EQUALS: return kVkOemPlus;
    case SDL_SCANCODE_COMMA: return kVkOemComma;
    case SDL_SCANCODE_MINUS: return kVkOemMinus;
    case SDL_SCANCODE_PERIOD: return kVkOemPeriod;
    case SDL_SCANCODE_SLASH: return kVkOem2;
    case SDL_SCANCODE_GRAVE: return kVkOem3;
    case SDL_SCANCODE_LEFTBRACKET: return kVkOem4;
    case SDL_SCANCODE_BACKSLASH: return kVkOem5;
    case SDL_SCANCODE_RIGHTBRACKET: return kVkOem6;
    case SDL_SCANCODE_APOSTROPHE: return kVkOem7;
    default: return kVkNone;
    }
}

bool IsKeyDown(int vk)
{
    // VirtualKeyFromScancode yields only the left and right codes; the plain code's own slot is
    // checked too, for a caller that passes it to SetKeyDown directly.
    switch (vk) {
    case kVkShift: return Held(kVkShift) || Held(kVkLShift) || Held(kVkRShift);
    case kVkControl: return Held(kVkControl) || Held(kVkLControl) || Held(kVkRControl);
    case kVkMenu: return Held(kVkMenu) || Held(kVkLMenu) || Held(kVkRMenu);
    default: return Held(vk);
    }
}

// As a signed 16-bit value 0x8000 is -32768, so a test for a negative result works as well as a
// mask. The low bit stays clear here; TakeKeyPressedSinceQuery answers for it.
int16_t AsyncKeyState(int vk) { return IsKeyDown(vk) ? static_cast<int16_t>(0x8000) : 0; }

// Reads and clears exactly one slot: unlike IsKeyDown, it does not join the left and right
// modifier codes.
bool TakeKeyPressedSinceQuery(int vk)
{
    if (vk <= 0 || vk >= 256)
        return false;
    const bool pressed = PressedTable()[static_cast<size_t>(vk)];
    PressedTable()[static_cast<size_t>(vk)] = false;
    return pressed;
}

bool IsAltDown() { return IsKeyDown(kVkMenu); }
bool IsControlDown() { return IsKeyDown(kVkControl); }
bool IsShiftDown() { return IsKeyDown(kVkShift); }

KeyModifiers HeldModifiers()
{
    KeyModifiers held;
    held.control = IsControlDown();
    held.alt = IsAltDown();
    held.shift = IsShiftDown();
    return held;
}

void SetKeyDown(int vk, bool down)
{
    if (vk > 0 && vk < 256) {
        KeyTable()[static_cast<size_t>(vk)] = down;
        // Only a press touches this table. A release leaves the mark standing, so down and up
        // before the next query still count as one press.
        if (down)
            PressedTable()[static_cast<size_t>(vk)] = true;
    }
}

void GetMousePosition(int& x, int& y)
{
    x = gMouseX;
    y = gMouseY;
}

void SetMousePosition(int x, int y)
{
    gMouseX = x;
    gMouseY = y;
}

void ReleaseAllKeys()
{
    KeyTable().fill(false);
    // Presses not yet asked for are dropped too, so none from before the reset is reported
    // afterwards. The mouse position is kept.
    PressedTable().fill(false);
}

} // namespace platform
