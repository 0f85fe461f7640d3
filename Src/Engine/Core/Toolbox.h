// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The procedural toolbox the lab's screens, dialogs, text entries and file
// writers use: rectangle operations on CRect16, sprite sizes, decimal text,
// key-to-character translation, the preference folder and a byte copy.
// The byte-order swaps are Foundation/ByteSwap.h's.
#include <cstdint>

#include "Engine/Core/CRect16.h"

// 1 when left <= x <= right and top <= y <= bottom: every edge counts as inside.
int16_t PtInShortRect(int16_t x, int16_t y, const CRect16* rect);
// Moves the rectangle by (dx, dy); returns it.
CRect16* OffsetShortRect(CRect16* rect, int16_t dx, int16_t dy);
// Moves every edge outward by d; a negative d shrinks.
void InflateShortRect(CRect16* rect, int16_t d);
// Keeps the size and puts the rectangle in the middle of the 640 x 480 screen.
void CenterRectOnScreen(CRect16* rect);

// A sprite's size (0 for an invalid sprite).
int16_t GetSpriteWidth(int16_t sprite);
int16_t GetSpriteHeight(int16_t sprite);

// Signed decimal text with a leading '-' for negative values; `out` holds
// at least 12 bytes.
void IntToDecimalString(int32_t value, char* out);

// The character a key-down gives (0 for none), by the Shift, Caps Lock and
// Num Lock states of now. With `keypad` the keypad gives digits and
// operators whatever Num Lock says (text entries); with `deleteKey` the
// Delete key gives 127. Text entries pass (key, 1, 1), the module's key
// handling (key, 0, 0). The main keyboard's period key gives 190, which the
// text entries take as the decimal point.
int32_t VirtualKeyToChar(int32_t virtualKey, int16_t keypad, int16_t deleteKey);

// The key message the engine is handling: its key and the Windows-1252
// character the window system typed with it (0 when it typed none). The
// engine's key dispatch holds one while the module handles the key.
class KeyMessageScope {
public:
    // `alt`: Alt was held when the key was pressed (it may be up again by
    // the time a batch of events is handled).
    KeyMessageScope(int32_t virtualKey, int32_t typed, bool alt = false);
    ~KeyMessageScope();
    KeyMessageScope(const KeyMessageScope&) = delete;
    KeyMessageScope& operator=(const KeyMessageScope&) = delete;

private:
    int32_t mSavedKey;
    int32_t mSavedTyped;
    bool mSavedAlt;
};

// Whether Alt was held with the key message being handled.
bool HandledMessageAlt();

// The virtual-key code of the key message being handled; -1 while none is.
// Whatever a caller made of the key on its way (the module's key entry
// hands its screens characters, not keys), this is the key that was pressed.
int32_t HandledMessageKey();

// The character a text entry types for the key being handled: the one the
// window system typed with it, in the keyboard's own layout; when it typed
// none (keys injected without text, window systems without text input),
// the key map above (VirtualKeyToChar(key, 1, 1)), except with Control or
// Alt held, which type nothing.
int32_t TypedCharOfKey(int32_t virtualKey);

// The current user's preference folder, with a trailing '/'; 0 and an
// empty text when there is none or it does not fit the buffer.
int GetUserPrefsPath(char* out, int32_t size);

// Copies count bytes; overlapping ranges are copied as if through a
// temporary buffer. Note the order: source first.
void CopyBytes(const void* source, void* destination, int32_t count);
