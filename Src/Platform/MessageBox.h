#pragma once
// Message boxes for the few problems the user must answer (insert the disc,
// out of memory, a file that cannot be opened). With a display they are
// real dialogs; without one the text goes to standard error and the
// default button is taken. Tests script the answers.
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

} // namespace platform
