// SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform/KeyboardState.h"

#include <SDL.h>

#include "Platform/VirtualKeys.h"

namespace platform {
namespace {

constexpr int kVkClear = 0x0C;

// The US layout's unshifted characters, for when SDL has no keyboard of
// its own yet (no video subsystem: tests, start-up).
int UsCharOf(int vk)
{
    // Digit and letter codes are already the characters they stand for, so they go back unchanged.
    if (vk >= kVk0 && vk <= kVk0 + 9)
        return vk;
    if (vk >= kVkA && vk <= kVkA + 25)
        return vk;
    switch (vk) {
    case kVkSpace: return ' ';
    case kVkBack: return '\b';
    case kVkTab: return '\t';
    case kVkReturn: return '\r';
    case kVkEscape: return 0x1B;
    case kVkOem1: return ';';
    case kVkOemPlus: return '=';
    case kVkOemComma: return ',';
    case kVkOemMinus: return '-';
    case kVkOemPeriod: return '.';
    case kVkOem2: return '/';
    case kVkOem3: return '`';
    case kVkOem4: return '[';
    case kVkOem5: return '\\';
    case kVkOem6: return ']';
    case kVkOem7: return '\'';
    default: return 0;
    }
}

} // namespace

bool IsCapsLockOn() { return (SDL_GetModState() & KMOD_CAPS) != 0; }
bool IsNumLockOn() { return (SDL_GetModState() & KMOD_NUM) != 0; }

void SetLockKeys(bool capsLock, bool numLock)
{
    // SDL_SetModState replaces the whole modifier state, so the other bits, such as a held Shift
    // or Ctrl, are carried over from the current one.
    int mods = SDL_GetModState() & ~(KMOD_CAPS | KMOD_NUM);
    if (capsLock)
        mods |= KMOD_CAPS;
    if (numLock)
        mods |= KMOD_NUM;
    SDL_SetModState(static_cast<SDL_Keymod>(mods));
}

bool IsExtendedKey(int vk)
{
    switch (vk) {
    case kVkInsert:
    case kVkDelete:
    case kVkHome:
    case kVkEnd:
    case kVkPrior:
    case kVkNext:
    case kVkLeft:
    case kVkUp:
    case kVkRight:
    case kVkDown:
    case kVkDivide:
    case kVkRControl:
    case kVkRMenu: return true;
    default: return false;
    }
}

int KeyAsReported(int vk, bool numLock, bool* extended)
{
    if (!numLock) {
        // Indexed by the keypad digit: 7 gives kSecond[7], Home, and 5 gives Clear.
        static const int kSecond[10] = {kVkInsert, kVkEnd, kVkDown, kVkNext, kVkLeft,
                                        kVkClear,  kVkRight, kVkHome, kVkUp, kVkPrior};
        int key = 0;
        if (vk >= kVkNumpad0 && vk <= kVkNumpad0 + 9)
            key = kSecond[vk - kVkNumpad0];
        else if (vk == kVkDecimal)
            key = kVkDelete;
        // IsExtendedKey would answer true for codes like Home or Delete, so the keypad's version
        // must return here with the flag cleared. Zero means the key has no second meaning.
        if (key) {
            *extended = false;
            return key;
        }
    }
    *extended = IsExtendedKey(vk);
    return vk;
}

int UnshiftedCharOfKey(int vk)
{
    // Letters skip the layout lookup, so they answer their own capital whatever the layout puts
    // there.
    if (vk >= kVkA && vk <= kVkA + 25)
        return vk;
    // The first scancode that translates to vk decides; later ones are not tried.
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        if (VirtualKeyFromScancode(sc) != vk)
            continue;
        const SDL_Keycode key = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(sc));
        // Leaves the loop for the US table, unlike a known key without a usable character, which
        // answers 0 below. A key giving é (0xE9) is outside the ASCII range and answers 0.
        if (key == SDLK_UNKNOWN)
            break;
        // Keypad keys and the keys without a character answer 0, as the
        // system mapping does; Delete is no character either.
        if (key == '\b' || key == '\t' || key == '\r' || key == 0x1B || (key >= 0x20 && key < 0x7F))
            return (key >= 'a' && key <= 'z') ? key - 'a' + 'A' : static_cast<int>(key);
        return 0;
    }
    return UsCharOf(vk);
}

} // namespace platform
