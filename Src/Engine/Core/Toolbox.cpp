// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Core/Toolbox.h"

#include <cstdio>
#include <cstring>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CSpriteTablePort.h"
#include "Platform/KeyboardState.h"
#include "Platform/VirtualKeys.h"

namespace {

// Answers small, mostly independent requests about rectangles, sprites, numbers and paths, and
// turns pressed keys into characters. Key translation is a chain in which 0 means "not decided
// yet": keypad tables first, then letters, the period key and last the plain character with its
// shifted symbol. One shared record holds the key being handled; a KeyMessageScope fills it and
// restores it, and TypedCharOfKey prefers its character to the chain's.
constexpr int kVkClear = 0x0C;

// The US layout's shifted symbols of the unshifted characters.
int ShiftedSymbol(int c)
{
    // The two strings are parallel, so an entry added to one needs its partner at the same index
    // in the other: '2' at index 7 gives '@'.
    static const char kFrom[] = "',-./0123456789;=[\\]`";
    static const char kTo[] = "\"<_>?)!@#$%^&*(:+{|}~";
    // strchr narrows its argument to a char and also matches the terminator, so 0 and values above
    // 0x7F stay out of the search.
    if (c <= 0 || c > 0x7F)
        return c;
    const char* at = std::strchr(kFrom, c);
    return at ? kTo[at - kFrom] : c;
}

bool SpriteSize(int16_t sprite, int16_t* width, int16_t* height)
{
    *width = *height = 0;
    // Without a sprite port the sizes cleared above stand, so the callers can ignore the result.
    CSpriteTablePort* sprites = GetSpriteTablePort();
    return sprites && sprites->GetSpriteSize(sprite, width, height);
}

int KeypadOperator(int vk)
{
    switch (vk) {
    case platform::kVkMultiply: return '*';
    case platform::kVkAdd: return '+';
    case platform::kVkSubtract: return '-';
    case platform::kVkDivide: return '/';
    default: return 0;
    }
}

int KeypadDigit(int vk)
{
    if (vk >= platform::kVkNumpad0 && vk <= platform::kVkNumpad0 + 9)
        return '0' + (vk - platform::kVkNumpad0);
    return vk == platform::kVkDecimal ? '.' : 0;
}

// The digits printed on the keypad's keys under their second functions.
int KeypadSecondFunction(int vk)
{
    switch (vk) {
    case kVkClear: return '5';
    case platform::kVkPrior: return '9';
    case platform::kVkNext: return '3';
    case platform::kVkEnd: return '1';
    case platform::kVkHome: return '7';
    case platform::kVkLeft: return '4';
    case platform::kVkUp: return '8';
    case platform::kVkRight: return '6';
    case platform::kVkDown: return '2';
    case platform::kVkInsert: return '0';
    case platform::kVkDelete: return '.';
    default: return 0;
    }
}

} // namespace

int16_t PtInShortRect(int16_t x, int16_t y, const CRect16* r)
{
    return (r && x >= r->left && x <= r->right && y >= r->top && y <= r->bottom) ? 1 : 0;
}

CRect16* OffsetShortRect(CRect16* r, int16_t dx, int16_t dy)
{
    if (r)
        *r += CPoint16(dx, dy);
    return r;
}

void InflateShortRect(CRect16* r, int16_t d)
{
    if (r)
        r->Inset(CPoint16(static_cast<int16_t>(-d), static_cast<int16_t>(-d)));
}

void CenterRectOnScreen(CRect16* r)
{
    if (!r)
        return;
    // The size is taken before any edge changes, since right and bottom are rebuilt from it. A
    // width of 101 gives left 320 - 50 = 270 and right 371.
    const int w = r->right - r->left;
    const int h = r->bottom - r->top;
    r->left = static_cast<int16_t>(320 - (w >> 1));
    r->top = static_cast<int16_t>(240 - (h >> 1));
    r->right = static_cast<int16_t>(r->left + w);
    r->bottom = static_cast<int16_t>(r->top + h);
}

int16_t GetSpriteWidth(int16_t sprite)
{
    int16_t w, h;
    SpriteSize(sprite, &w, &h);
    return w;
}

int16_t GetSpriteHeight(int16_t sprite)
{
    int16_t w, h;
    SpriteSize(sprite, &w, &h);
    return h;
}

void IntToDecimalString(int32_t value, char* out)
{
    // The longest text, "-2147483648", is 11 characters and its terminator, exactly 12 bytes.
    if (out)
        std::snprintf(out, 12, "%ld", static_cast<long>(value));
}

int32_t VirtualKeyToChar(int32_t virtualKey, int16_t keypad, int16_t deleteKey)
{
    const bool numLock = platform::IsNumLockOn();
    // Shift and Caps Lock cancel each other, so both together give a small letter.
    const bool upper = platform::IsShiftDown() != platform::IsCapsLockOn();
    bool extended = false;
    const int key = platform::KeyAsReported(virtualKey, numLock, &extended);
    int c = 0;

    if (keypad) {
        c = KeypadOperator(key);
        if (!c && numLock)
            c = KeypadDigit(key);
        // With Num Lock off the keypad's 7 arrives as Home and gives '7'; the separate Home key is
        // told apart by the extended flag.
        if (!c && !numLock && !extended)
            c = KeypadSecondFunction(key);
    } else if (numLock) {
        c = KeypadOperator(key);
        if (!c)
            c = KeypadDigit(key);
    }
    if (!c && key >= platform::kVkA && key <= platform::kVkA + 25)
        c = upper ? key : key - platform::kVkA + 'a';
    // Decided ahead of the symbol table, so Shift does not turn this key into '>'.
    if (!c && key == platform::kVkOemPeriod)
        c = platform::kVkOemPeriod;
    if (!c) {
        c = platform::UnshiftedCharOfKey(key);
        if (upper)
            c = ShiftedSymbol(c);
    }
    // Comes last so that it overrides the earlier stages; the keypad's own Delete is not extended
    // and keeps its '.'.
    if (deleteKey && extended && key == platform::kVkDelete)
        c = 127;
    return c;
}

namespace {

struct KeyMessage {
    int32_t key = -1;
    int32_t typed = 0;
    bool alt = false;
};

KeyMessage& CurrentKeyMessage()
{
    static KeyMessage message;
    return message;
}

} // namespace

// Saving the previous message lets scopes nest: the inner one's end brings the outer key back, and
// the outermost one's end brings back -1.
KeyMessageScope::KeyMessageScope(int32_t virtualKey, int32_t typed, bool alt)
    : mSavedKey(CurrentKeyMessage().key), mSavedTyped(CurrentKeyMessage().typed), mSavedAlt(CurrentKeyMessage().alt)
{
    CurrentKeyMessage().key = virtualKey;
    CurrentKeyMessage().typed = typed & 0xFF;
    CurrentKeyMessage().alt = alt;
}

KeyMessageScope::~KeyMessageScope()
{
    CurrentKeyMessage().key = mSavedKey;
    CurrentKeyMessage().typed = mSavedTyped;
    CurrentKeyMessage().alt = mSavedAlt;
}

int32_t HandledMessageKey() { return CurrentKeyMessage().key; }

bool HandledMessageAlt() { return CurrentKeyMessage().key >= 0 && CurrentKeyMessage().alt; }

int32_t TypedCharOfKey(int32_t virtualKey)
{
    const KeyMessage& message = CurrentKeyMessage();
    // Tested before Control and Alt, so a character typed with AltGr still counts.
    if (message.key == virtualKey && message.typed != 0)
        return message.typed;
    if (platform::IsControlDown() || platform::IsAltDown())
        return 0;
    return virtualKey > 0 ? VirtualKeyToChar(virtualKey, 1, 1) : 0;
}

int GetUserPrefsPath(char* out, int32_t size)
{
    if (!out || size <= 0)
        return 0;
    out[0] = '\0';
    CCoreApp* app = GetCoreApp();
    return app ? app->GetUserPrefs().GetPrefsPath(out, static_cast<size_t>(size)) : 0;
}

void CopyBytes(const void* source, void* destination, int32_t count)
{
    if (count > 0 && source && destination)
        std::memmove(destination, source, static_cast<size_t>(count));
}
