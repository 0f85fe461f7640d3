// SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform/DisplayLoss.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>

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
std::atomic<pid_t> gOwner{0};

// Whether exit() stands for a lost display (see GuardExitForLostDisplay).
std::atomic<bool> gExitGuarded{false};

// A copy of the process (a message box's child) ends quietly; see below.
void EndQuietlyInACopy()
{
    const pid_t owner = gOwner.load();
    if (owner != 0 && ::getpid() != owner)
        ::_exit(1);
}

void OnExit()
{
    if (!gExitGuarded.load())
        return;
    EndQuietlyInACopy();
    EndForLostDisplay();
}

int OnIoError(void* /*display*/)
{
    EndQuietlyInACopy();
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
        gOwner.store(::getpid());
        set(&OnIoError);
    }
    // The library stays loaded while SDL holds it; our reference goes.
    ::dlclose(x11);
    return set != nullptr;
}

void GuardExitForLostDisplay(bool guarded)
{
    // Registered once, the first time: atexit functions cannot be taken
    // back, so the flag says whether it acts.
    static const bool registered = std::atexit(&OnExit) == 0;
    if (guarded && !registered) {
        gExitGuarded.store(false);
        return;
    }
    if (guarded)
        gOwner.store(::getpid());
    gExitGuarded.store(guarded);
}

bool IsExitGuardedForLostDisplay() { return gExitGuarded.load(); }

void EndForLostDisplay()
{
    // The X library may call its handler from any thread that uses the
    // connection, and the action's own calls may meet the broken
    // connection again: the first caller alone runs it. Another thread
    // waits for it to end the process (ending at once would cut the saving
    // short); the first caller itself, come back through the action, ends.
    static std::atomic<std::thread::id> ending{std::thread::id{}};
    gExitGuarded.store(false);
    std::thread::id nobody{};
    if (!ending.compare_exchange_strong(nobody, std::this_thread::get_id())) {
        if (nobody != std::this_thread::get_id())
            for (;;)
                ::pause();
    } else {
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
