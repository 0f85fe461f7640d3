// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The alert the program draws in its own window, for when the desktop's
// message box cannot be shown (no fonts for it, no way to put it in front of
// a full-screen window): a framed box with its caption, its text and its
// buttons, over the screen, answered with the mouse or the keyboard. What
// was on the screen behind it comes back afterwards.
//
// It needs no module file: it draws with the program's own copy of the
// system font (SetAlertFontData), else SYSTEM.FON of the default resource
// folder, and only with the display's static colours, which no palette of
// the lab changes, so nothing behind it changes colour while it shows.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/MessageBox.h"
#include "Platform/Window.h"

namespace platform {

struct AlertChoice {
    MessageAnswer answer;
    std::string label;
};

// Where everything of an alert goes on the screen.
struct AlertLayout {
    ScreenRect box;                  // the frame, shadow not included
    ScreenRect titleBar;
    std::vector<std::string> lines;  // the text, wrapped to the box
    int textLeft = 0;
    int textTop = 0;
    int lineHeight = 0;
    std::vector<ScreenRect> buttons; // one for each choice, in order
};

// The bytes of the font file alerts draw with (the program links its own
// copy in); they must outlive every alert. Null goes back to SYSTEM.FON of
// the default resource folder.
void SetAlertFontData(const uint8_t* data, size_t size);
// Whether a font to draw alerts with can be had.
bool HasAlertFont();

// The choice Escape and a close of an alert answer: Cancel, else No, else
// the only button; -1 when there is none of them.
int EscapeChoice(const std::vector<AlertChoice>& choices);

// Lays an alert out on a screen of width x height pixels.
AlertLayout LayOutAlert(const std::string& caption, const std::string& text, const std::vector<AlertChoice>& choices,
                        int width = kScreenWidth, int height = kScreenHeight);

// Shows the alert in the main window (showing the window if it is still
// hidden; a window is made for it when there is none) and waits for the
// answer: a click on a button (pressed and released on it), Enter for the
// button that has the focus (the default one at first; Tab and the arrow
// keys move it), Escape for Cancel (else No, else the only button), the
// first letter of a button's label. It sleeps between events. A close of the
// window, or a quit asked for while it shows, ends it with the Escape
// answer (the default button where there is none); the close stays queued
// for the top-level loop. Events it does not take as answers (timers,
// activation, one paint) are queued again afterwards; clicks and keys meant
// for the lab behind it are dropped. Nothing when no window can show it or no font
// can be had.
std::optional<MessageAnswer> RunWindowAlert(const MessageRequest& request, const std::vector<AlertChoice>& choices,
                                            int defaultIndex);

// Tests: called each time the alert has been put on the screen, with its
// layout; the screen's pixels are as the child sees them.
using AlertObserver = std::function<void(const AlertLayout&)>;
AlertObserver SetAlertObserver(AlertObserver observer);

} // namespace platform
