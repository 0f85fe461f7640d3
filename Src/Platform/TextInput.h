// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Typed text as the window system delivers it: the characters a key press
// typed in the keyboard's own layout (dead keys, AltGr and input methods
// included), converted to Windows-1252, the character set of the program's
// bitmap fonts. The event layer attaches a key's character to its KeyDown
// event (Event::text); text that comes without a key of its own becomes
// Char events.
#include <string>

namespace platform {

// The Windows-1252 code of a Unicode code point, 0 when the set has none
// (control characters below 0x20 and DEL have none either: they type nothing).
unsigned char Windows1252FromCodePoint(char32_t codePoint);

// The UTF-8 text as Windows-1252 bytes; characters the set lacks and bytes
// that are not well-formed UTF-8 are left out.
std::string Windows1252FromUtf8(const char* utf8);

} // namespace platform
