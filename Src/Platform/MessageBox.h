// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Message boxes for the few problems the user must answer (a module file
// missing, out of memory, a lab that cannot be saved). With a display they
// are the desktop's own dialogs; where the desktop cannot show one (no fonts
// for it), and while the program's window is full screen, where the
// desktop's box could open behind it, the program draws the same alert in
// its own window and waits for the child's answer (WindowAlert.h). The
// desktop's box, which wraps nothing, gets its text broken into lines that
// fit the screen (DesktopBoxText.h); its child ends with the program. Each
// alert not shown by the desktop also goes to standard error, as one line.
// Without a display at all (the dummy driver) the default button is taken.
// Tests script the answers.
#include <functional>
#include <string>

namespace platform {

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };

enum class MessageIcon { None, Information, Warning, Error, Question };

// The answers carry the numbers the engine compares with (IDOK = 1 ...).
enum class MessageAnswer { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct MessageRequest {
    std::string text;
    std::string caption;
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
    int defaultButton = 0; // index among the buttons, from 0
    // The line standard error gets for the alert; empty: the caption and
    // the text, on one line.
    std::string errorLine;
};

// The answer of the button at `index` in a set of buttons.
MessageAnswer ButtonAnswer(MessageButtons buttons, int index);

MessageAnswer ShowMessageBox(const MessageRequest& request);
MessageAnswer ShowMessageBox(const std::string& text, const std::string& caption,
                             MessageButtons buttons = MessageButtons::Ok, MessageIcon icon = MessageIcon::None,
                             int defaultButton = 0);

// Replaces the way boxes are shown (tests answer from a script); an empty
// function restores the real one. Returns the previous handler.
using MessageBoxHandler = std::function<MessageAnswer(const MessageRequest&)>;
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// The window boxes are shown over, set by the window layer (an SDL_Window*;
// null for none). Kept opaque so that only the platform layer sees SDL.
void SetMessageBoxParent(void* sdlWindow);

// The last line an alert wrote to standard error (without the program's
// name before it); empty before the first.
std::string LastAlertErrorLine();

// Tests: the desktop's box counts as failing, and the window of the dummy
// driver as one a child sees, so that the in-window alert is what shows.
void SetDesktopMessageBoxFails(bool fails);

} // namespace platform
