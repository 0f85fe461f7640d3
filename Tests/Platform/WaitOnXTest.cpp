// SPDX-License-Identifier: GPL-3.0-or-later
// The event wait on a real X server (an Xvfb of the test's own; skipped
// where there is none): the window system is asked only when it has
// events (and now and then), however often the engine looks or waits, an
// event from the server ends a wait at once,
// and so does one the X library read already, with the reply to another
// request, before the wait began.
#include <gtest/gtest.h>

#include <SDL.h>
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "Platform/EventLoop.h"
#include "Platform/Window.h"
#include "Platform/WindowX11.h"

// After the program's own headers: the X headers' macros (None, Bool)
// would clash with their names.
#include <SDL_syswm.h>

namespace {

using namespace platform;

// Another client of the X server: sends the window the close request a
// window manager sends (WM_DELETE_WINDOW), which SDL makes a close event.
// Runs in a child process, with an X connection of its own.
[[noreturn]] void SendCloseFromAnotherClient(const std::string& display, unsigned long xwindow, int delayMs)
{
    if (delayMs > 0)
        ::usleep(static_cast<useconds_t>(delayMs) * 1000);
    void* x11 = ::dlopen("libX11.so.6", RTLD_NOW);
    if (!x11)
        ::_exit(2);
    auto open = reinterpret_cast<Display* (*)(const char*)>(::dlsym(x11, "XOpenDisplay"));
    auto atom = reinterpret_cast<Atom (*)(Display*, const char*, int)>(::dlsym(x11, "XInternAtom"));
    auto send = reinterpret_cast<int (*)(Display*, ::Window, int, long, XEvent*)>(::dlsym(x11, "XSendEvent"));
    auto sync = reinterpret_cast<int (*)(Display*, int)>(::dlsym(x11, "XSync"));
    Display* d = open && atom && send && sync ? open(display.c_str()) : nullptr;
    if (!d)
        ::_exit(3);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = xwindow;
    e.xclient.message_type = atom(d, "WM_PROTOCOLS", 0);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(atom(d, "WM_DELETE_WINDOW", 0));
    e.xclient.data.l[1] = CurrentTime;
    send(d, xwindow, 0, NoEventMask, &e);
    sync(d, 0); // the server has it for the window
    ::_exit(0);
}

class WaitOnX : public ::testing::Test {
protected:
    void SetUp() override
    {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const char* fixed = std::getenv("ZARAVI_TEST_DISPLAY");
        server = ::fork();
        ASSERT_GE(server, 0);
        if (server == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const std::string name = fixed ? std::string(":") + fixed : std::string();
            if (fixed)
                ::execlp("Xvfb", "Xvfb", name.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "800x600x24",
                         "-nolisten", "tcp", static_cast<char*>(nullptr));
            else
                ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten",
                         "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (number.empty())
            GTEST_SKIP() << "no Xvfb to run an X server";
        display = ":" + number;
        // The video driver the other tests start is the dummy one: this
        // test's is X11, on its own server.
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        oldDriver = driver ? driver : "";
        if (SDL_WasInit(SDL_INIT_VIDEO))
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        ::setenv("DISPLAY", display.c_str(), 1);
        ClearEvents();
        ASSERT_TRUE(window.Create("Test")) << SDL_GetError();
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(SDL_GetWindowFromID(window.SdlWindowId()), &info));
        ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
        xwindow = static_cast<unsigned long>(info.info.x11.window);
        ASSERT_GE(XConnectionOf(window.SdlWindowId()).socket, 0);
        // What the server says of a new window first.
        for (int i = 0; i < 10; ++i)
            WaitForEvents(10);
        ClearEvents();
    }
    void TearDown() override
    {
        // The connection goes before the server does.
        window.Destroy();
        ClearEvents();
        if (SDL_WasInit(SDL_INIT_VIDEO))
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        if (server > 0) {
            ::kill(server, SIGTERM);
            ::waitpid(server, nullptr, 0);
        }
        if (!oldDriver.empty())
            ::setenv("SDL_VIDEODRIVER", oldDriver.c_str(), 1);
    }

    // Runs the close request's sender; its process.
    pid_t SendClose(int delayMs)
    {
        const pid_t child = ::fork();
        if (child == 0)
            SendCloseFromAnotherClient(display, xwindow, delayMs);
        return child;
    }
    static bool CloseQueued() { return HasEventOfKind(EventKind::Close); }

    pid_t server = -1;
    std::string display;
    std::string oldDriver;
    platform::Window window;
    unsigned long xwindow = 0;
};

// Twenty ticks in which the engine looks for events eight times, a
// millisecond apart, and then waits for the next tick, with nothing
// arriving: the window system is not asked at every look nor at every
// wait, only now and then for SDL's own timed work.
TEST_F(WaitOnX, TheWindowSystemIsAskedOnlyWhenItHasEventsOrNowAndThen)
{
    const uint64_t before = WindowSystemPumpCount();
    const auto start = std::chrono::steady_clock::now();
    constexpr int kTicks = 20;
    for (int tick = 0; tick < kTicks; ++tick) {
        for (int look = 0; look < 8; ++look) {
            PumpEvents();
            SDL_Delay(1);
        }
        WaitForEvents(MillisecondsToNextTick());
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    const uint64_t asked = WindowSystemPumpCount() - before;
    EXPECT_GE(asked, 1u) << "never asked in " << took.count() << " ms";
    // Once in 100 ms, and a stray event or two from the server.
    EXPECT_LE(asked, static_cast<uint64_t>(took.count()) / 100 + 3) << "asked at the looks or the waits";
}

// A close request sent by another client while the program waits ends the
// wait when it arrives, with the close queued.
TEST_F(WaitOnX, AnEventFromTheServerEndsTheWaitAtOnce)
{
    const pid_t sender = SendClose(200);
    ASSERT_GT(sender, 0);
    const auto start = std::chrono::steady_clock::now();
    WaitForEvents(8000);
    const auto waited = std::chrono::steady_clock::now() - start;
    int status = -1;
    ::waitpid(sender, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other client could not send";
    EXPECT_TRUE(CloseQueued());
    EXPECT_LT(waited, std::chrono::milliseconds(4000)) << "the wait did not end when the event came";
}

// The event arrived while the program asked the server something else (as
// a present's sync does): the X library read it with the reply, and the
// connection has nothing more to read. The wait still ends with it at once,
// not when its time is up.
TEST_F(WaitOnX, AnEventTheXLibraryReadAlreadyEndsTheWaitAtOnce)
{
    // Just after a pump, so that none is due for its time in the wait.
    const uint64_t pumps = WindowSystemPumpCount();
    while (WindowSystemPumpCount() == pumps) {
        PumpEvents();
        SDL_Delay(1);
    }
    const pid_t sender = SendClose(0);
    ASSERT_GT(sender, 0);
    int status = -1;
    ::waitpid(sender, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other client could not send";
    // A round trip: XGetGeometry and the rest, with their replies.
    XWindowCalls calls;
    XWindowPlace place;
    ASSERT_TRUE(calls.AskPlace(SDL_GetWindowFromID(window.SdlWindowId()), place));
    const auto start = std::chrono::steady_clock::now();
    WaitForEvents(8000);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(CloseQueued());
    EXPECT_LT(waited, std::chrono::milliseconds(4000)) << "the wait slept with the event read";
}

} // namespace
