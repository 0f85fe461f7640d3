#include "Platform/MessageBox.h"

#include <SDL.h>

#include <cstdio>
#include <vector>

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

struct ButtonSpec {
    MessageAnswer answer;
    const char* label;
};

std::vector<ButtonSpec> Buttons(MessageButtons buttons)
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

MessageAnswer ShowReal(const MessageRequest& r)
{
    std::vector<ButtonSpec> specs = Buttons(r.buttons);
    int def = (r.defaultButton >= 0 && r.defaultButton < static_cast<int>(specs.size())) ? r.defaultButton : 0;

    // A real dialog only where a display is up; the dummy driver has none.
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    if (driver && SDL_strcmp(driver, "dummy") != 0 && SDL_strcmp(driver, "offscreen") != 0) {
        std::vector<SDL_MessageBoxButtonData> buttons;
        for (size_t i = 0; i < specs.size(); ++i) {
            SDL_MessageBoxButtonData b{};
            b.buttonid = static_cast<int>(specs[i].answer);
            b.text = specs[i].label;
            if (static_cast<int>(i) == def)
                b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
            if (specs[i].answer == MessageAnswer::Cancel || specs.size() == 1)
                b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
            buttons.push_back(b);
        }
        SDL_MessageBoxData data{};
        data.flags = r.icon == MessageIcon::Error     ? SDL_MESSAGEBOX_ERROR
                     : r.icon == MessageIcon::Warning ? SDL_MESSAGEBOX_WARNING
                                                      : SDL_MESSAGEBOX_INFORMATION;
        data.window = static_cast<SDL_Window*>(Parent());
        data.title = r.caption.c_str();
        data.message = r.text.c_str();
        data.numbuttons = static_cast<int>(buttons.size());
        data.buttons = buttons.data();
        int hit = -1;
        if (SDL_ShowMessageBox(&data, &hit) == 0 && hit >= 0)
            return static_cast<MessageAnswer>(hit);
    }
    std::fprintf(stderr, "%s%s%s\n", r.caption.c_str(), r.caption.empty() ? "" : ": ", r.text.c_str());
    return specs[static_cast<size_t>(def)].answer;
}

} // namespace

MessageAnswer ButtonAnswer(MessageButtons buttons, int index)
{
    std::vector<ButtonSpec> specs = Buttons(buttons);
    if (index < 0 || index >= static_cast<int>(specs.size()))
        index = 0;
    return specs[static_cast<size_t>(index)].answer;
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

} // namespace platform
