// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The zaravi developers
#pragma once
// The text of the desktop's message box, broken into lines that fit the
// screen. The box SDL draws on X11 wraps nothing: each line of the text is
// one line of the box, and the box grows with the longest one, centred on
// the window, so that a long sentence ran off both edges of the screen. It
// draws with a font of its own choosing (a 12-point X font, whatever the
// desktop has), which the program cannot measure, so the lines are cut by
// a count of characters, small enough for the widest of those fonts.
#include <string>
#include <string_view>

namespace platform {

// The pixels the desktop's box takes at most on the screen.
struct DesktopBoxSize {
    int width = 0;
    int height = 0;
};

// The most characters a line of the box has on a screen this wide; the
// most lines its text has on a screen this high.
int DesktopBoxLineLength(int screenWidth);
int DesktopBoxLineCount(int screenHeight);

// The text with its lines broken between words to the line length of the
// screen, its own line breaks kept; a word longer than a line (a file's
// path) is cut after a '/' where it has one, else where the line is full.
// Characters are counted as UTF-8, never cut inside one. A text with more
// lines than the screen has room for shows those that fit, the last ending
// in "...".
std::string WrapForDesktopBox(std::string_view text, int screenWidth, int screenHeight);

// The size the box of this text (wrapped already) with `buttons` buttons
// takes at most, frame and title bar included.
DesktopBoxSize DesktopBoxSizeOf(std::string_view wrapped, int buttons);

} // namespace platform
