#include "Platform/DisplayLoss.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <exception>

namespace platform {
namespace {

std::function<void()>& Action()
{
    // Never destroyed: it must outlive every static object, whatever order
    // they end in.
    static auto* action = new std::function<void()>;
    return *action;
}

// The X library's handler type, int (*)(Display*), without its headers: SDL
// loads the library itself, and the program does not link it.
using IoErrorHandler = int (*)(void*);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);

// The process that put the handler in place. SDL shows a message box from a
// child process of its own, which inherits the handler: the child that loses
// the display ends quietly, and the program itself, told that the box
// failed, meets the broken connection on its own next and ends as below.
pid_t gOwner = 0;

int OnIoError(void* /*display*/)
{
    if (gOwner != 0 && ::getpid() != gOwner)
        ::_exit(1);
    EndForLostDisplay();
}

} // namespace

void SetDisplayLostAction(std::function<void()> action) { Action() = std::move(action); }

bool CatchDisplayLoss()
{
    // Only the X library already in the process: the one SDL loaded for the
    // window system. None means the display is not an X server.
    void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!x11)
        return false;
    auto set = reinterpret_cast<SetIoErrorHandler>(::dlsym(x11, "XSetIOErrorHandler"));
    if (set) {
        gOwner = ::getpid();
        set(&OnIoError);
    }
    // The library stays loaded while SDL holds it; our reference goes.
    ::dlclose(x11);
    return set != nullptr;
}

void EndForLostDisplay()
{
    static bool ending = false;
    if (!ending) {
        ending = true;
        // The files first, once: a failure there must not keep the
        // process from ending.
        try {
            if (Action())
                Action()();
        } catch (...) {
        }
        static const char kSays[] = "zaravi: the connection to the display was lost\n";
        ssize_t written = ::write(STDERR_FILENO, kSays, sizeof kSays - 1);
        (void)written;
    }
    // At once: exit() would run the destructors on the dead connection.
    ::_exit(1);
}

} // namespace platform
