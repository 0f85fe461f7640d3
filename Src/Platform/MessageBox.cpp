// SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform/MessageBox.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "Platform/DesktopBoxText.h"
#include "Platform/OneLine.h"
#include "Platform/SignalledChild.h"
#include "Platform/Trace.h"
#include "Platform/Window.h"
#include "Platform/WindowAlert.h"

namespace platform {
namespace {

MessageBoxHandler& Handler()
{
    static MessageBoxHandler handler;
    return handler;
}

void*& Parent()
{
    static void* parent = nullptr;
    return parent;
}

// The choices of a set of buttons, in order: each button's label and the
// answer it gives.
std::vector<AlertChoice> ChoicesOf(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok: return {{MessageAnswer::Ok, "OK"}};
    case MessageButtons::OkCancel: return {{MessageAnswer::Ok, "OK"}, {MessageAnswer::Cancel, "Cancel"}};
    case MessageButtons::YesNo: return {{MessageAnswer::Yes, "Yes"}, {MessageAnswer::No, "No"}};
    case MessageButtons::YesNoCancel:
        return {{MessageAnswer::Yes, "Yes"}, {MessageAnswer::No, "No"}, {MessageAnswer::Cancel, "Cancel"}};
    case MessageButtons::RetryCancel: return {{MessageAnswer::Retry, "Retry"}, {MessageAnswer::Cancel, "Cancel"}};
    case MessageButtons::AbortRetryIgnore:
        return {{MessageAnswer::Abort, "Abort"}, {MessageAnswer::Retry, "Retry"}, {MessageAnswer::Ignore, "Ignore"}};
    }
    return {{MessageAnswer::Ok, "OK"}};
}

std::string& LastErrorLine()
{
    static std::string line;
    return line;
}

bool& DesktopBoxFails()
{
    static bool fails = false;
    return fails;
}

// The line standard error gets: the request's own, else its caption and
// text.
std::string ErrorLine(const MessageRequest& r)
{
    if (!r.errorLine.empty())
        return OneLine(r.errorLine);
    return OneLine(r.caption.empty() ? r.text : r.caption + ": " + r.text);
}

// The answer a close of the box gives: the one Escape gives in the
// program's own alert, else the default.
MessageAnswer ClosingAnswer(const std::vector<AlertChoice>& choices, int def)
{
    const int escape = EscapeChoice(choices);
    return choices[static_cast<size_t>(escape >= 0 ? escape : def)].answer;
}

// SDL's buttons for the choices: Enter takes the default, Escape Cancel
// (or the only button).
std::vector<SDL_MessageBoxButtonData> DesktopButtons(const std::vector<AlertChoice>& choices, int def)
{
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (size_t i = 0; i < choices.size(); ++i) {
        SDL_MessageBoxButtonData b{};
        b.buttonid = static_cast<int>(choices[i].answer);
        b.text = choices[i].label.c_str();
        if (static_cast<int>(i) == def)
            b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (choices[i].answer == MessageAnswer::Cancel || choices.size() == 1)
            b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        buttons.push_back(b);
    }
    return buttons;
}

// The screen the box shows on: the one the window is on, else the first.
SDL_Rect ScreenOfBox(SDL_Window* window)
{
    const int display = window ? std::max(SDL_GetWindowDisplayIndex(window), 0) : 0;
    SDL_Rect screen{0, 0, kScreenWidth, kScreenHeight};
    if (SDL_GetDisplayBounds(display, &screen) != 0)
        Trace("No size of the screen for the message box: %s\n", SDL_GetError());
    return screen;
}

// The window the box is centred on (SDL puts it a third of the way down
// the window): the program's, unless the box would not be whole on the
// screen there (a small window near an edge); then none, and the box goes
// to the middle of the screen.
SDL_Window* CentreOfBox(SDL_Window* window, const SDL_Rect& screen, DesktopBoxSize box)
{
    if (!window)
        return nullptr;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &w, &h);
    const int left = x + (w - box.width) / 2;
    const int top = y + (h - box.height) / 3;
    const bool whole = left >= screen.x && top >= screen.y && left + box.width <= screen.x + screen.w &&
                       top + box.height <= screen.y + screen.h;
    return whole ? window : nullptr;
}

// The desktop's own box: true with the answer when it showed. A signal to
// end the program while it is up takes it away, answered as a close. Its
// text is wrapped to the screen: the box wraps nothing itself.
bool ShowDesktopBox(const MessageRequest& r, const std::vector<AlertChoice>& choices, int def, MessageAnswer& answer)
{
    const std::vector<SDL_MessageBoxButtonData> buttons = DesktopButtons(choices, def);
    auto* window = static_cast<SDL_Window*>(Parent());
    const SDL_Rect screen = ScreenOfBox(window);
    const std::string text = WrapForDesktopBox(r.text, screen.w, screen.h);
    SDL_MessageBoxData data{};
    data.flags = r.icon == MessageIcon::Error     ? SDL_MESSAGEBOX_ERROR
                 : r.icon == MessageIcon::Warning ? SDL_MESSAGEBOX_WARNING
                                                  : SDL_MESSAGEBOX_INFORMATION;
    data.window = CentreOfBox(window, screen, DesktopBoxSizeOf(text, static_cast<int>(buttons.size())));
    data.title = r.caption.c_str();
    data.message = text.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    int hit = -1;
    int shown = -1;
    if (RunUntilSignalled([&] { shown = SDL_ShowMessageBox(&data, &hit); }) != 0) {
        Trace("The message box was ended by a signal\n");
        answer = ClosingAnswer(choices, def);
        return true;
    }
    if (shown != 0 || hit < 0) {
        Trace("The desktop could not show a message box: %s\n", SDL_GetError());
        return false;
    }
    answer = static_cast<MessageAnswer>(hit);
    return true;
}

MessageAnswer ShowReal(const MessageRequest& r)
{
    std::vector<AlertChoice> choices = ChoicesOf(r.buttons);
    int def = (r.defaultButton >= 0 && r.defaultButton < static_cast<int>(choices.size())) ? r.defaultButton : 0;

    // An alert before the window system runs (a second copy, a lock that
    // cannot be taken) starts it: the child must see that one too.
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        InitVideo();
    // A child sees only what a real display shows; the dummy driver has
    // none, unless a test stands in for the child.
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    const bool display = driver && SDL_strcmp(driver, "dummy") != 0 && SDL_strcmp(driver, "offscreen") != 0;
    const bool seen = display || (driver && DesktopBoxFails());
    // Over a full-screen window the desktop's box may open behind it, out of
    // reach, where no window manager keeps it in front: the program's own
    // alert is drawn on the full screen instead.
    const Window* main = Window::Main();
    const bool fullScreen = main && main->IsOpen() && main->IsShown() && main->IsFullScreen();
    MessageAnswer answer = MessageAnswer::Ok;
    if (display && !DesktopBoxFails() && !fullScreen && ShowDesktopBox(r, choices, def, answer))
        return answer;

    LastErrorLine() = ErrorLine(r);
    std::fprintf(stderr, "zaravi: %s\n", LastErrorLine().c_str());
    std::fflush(stderr);
    if (seen) {
        if (std::optional<MessageAnswer> a = RunWindowAlert(r, choices, def))
            return *a;
        Trace("The alert could not be shown in the window either\n");
    }
    return choices[static_cast<size_t>(def)].answer;
}

} // namespace

MessageAnswer ButtonAnswer(MessageButtons buttons, int index)
{
    std::vector<AlertChoice> choices = ChoicesOf(buttons);
    if (index < 0 || index >= static_cast<int>(choices.size()))
        index = 0;
    return choices[static_cast<size_t>(index)].answer;
}

MessageAnswer ShowMessageBox(const MessageRequest& request)
{
    if (Handler())
        return Handler()(request);
    return ShowReal(request);
}

MessageAnswer ShowMessageBox(const std::string& text, const std::string& caption, MessageButtons buttons,
                             MessageIcon icon, int defaultButton)
{
    MessageRequest r;
    r.text = text;
    r.caption = caption;
    r.buttons = buttons;
    r.icon = icon;
    r.defaultButton = defaultButton;
    return ShowMessageBox(r);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    MessageBoxHandler old = std::move(Handler());
    Handler() = std::move(handler);
    return old;
}

void SetMessageBoxParent(void* sdlWindow) { Parent() = sdlWindow; }

std::string LastAlertErrorLine() { return LastErrorLine(); }

void SetDesktopMessageBoxFails(bool fails) { DesktopBoxFails() = fails; }

} // namespace platform
