// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The keyboard state that turning a key into a character needs, beyond the
// held keys of VirtualKeys.h: the Caps Lock and Num Lock toggles, which
// keys are extended keys, how the window system reports a keypad key while
// Num Lock is off, and the unshifted character of a key in the keyboard's
// layout.
namespace platform {

bool IsCapsLockOn();
bool IsNumLockOn();
// Sets both toggles as the keyboard would (tests).
void SetLockKeys(bool capsLock, bool numLock);

// Whether a key of this virtual-key code is an extended key (the key
// message's bit 24). The layer gives the keypad's keys their keypad codes,
// so every navigation key (Insert, Delete, Home, End, Page Up, Page Down,
// the arrows) comes from the block beside the main keyboard and is
// extended; so are the keypad's divide key and the right Ctrl and Alt.
bool IsExtendedKey(int virtualKey);

// The key as the window system reports it with the Num Lock state given: a
// keypad digit key or the keypad's decimal key with Num Lock off is the
// navigation key printed on it (keypad 5 is Clear), not extended. Any other
// key is returned as it is. *extended is set for the key returned.
int KeyAsReported(int virtualKey, bool numLock, bool* extended);

// The character the key gives without Shift in the keyboard's layout, as
// the system's virtual-key mapping answers it: letters as capitals, 0 for
// keys that give none (keypad keys included).
int UnshiftedCharOfKey(int virtualKey);

} // namespace platform
