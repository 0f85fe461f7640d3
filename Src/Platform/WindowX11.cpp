// SPDX-License-Identifier: GPL-3.0-or-later
// What the X server says of the window, apart from the rest of the window
// code: the X headers SDL's window-system header brings in define macros
// (None, Status, Bool) that clash with the program's own names.
#include "Platform/WindowX11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

namespace platform {
namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
bool X11Info(SDL_Window* window, SDL_SysWMinfo& info)
{
    SDL_VERSION(&info.version);
    return window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display;
}
#endif

} // namespace

XConnection XConnectionOf(uint32_t sdlWindowId)
{
    XConnection c;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    if (sdlWindowId && X11Info(SDL_GetWindowFromID(sdlWindowId), info)) {
        c.socket = ConnectionNumber(info.info.x11.display);
        c.display = info.info.x11.display;
    }
#else
    (void)sdlWindowId;
#endif
    return c;
}

bool XEventsHeld(const XConnection& connection)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    // The copy of the library SDL loaded, held for as long as the program
    // runs: an X connection exists only while it is loaded.
    using EventsQueued = int (*)(Display*, int);
    static const EventsQueued queued = []() -> EventsQueued {
        void* library = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
        return library ? reinterpret_cast<EventsQueued>(::dlsym(library, "XEventsQueued")) : nullptr;
    }();
    // Without the call, held events are taken to be there: SDL is asked.
    return !queued || !connection.display || queued(static_cast<Display*>(connection.display), QueuedAlready) > 0;
#else
    (void)connection;
    return false;
#endif
}

XWindowCalls::XWindowCalls()
{
#if defined(SDL_VIDEO_DRIVER_X11)
    // Only the copy SDL loaded: where SDL runs on another window system
    // there is no X window to ask about.
    mLibrary = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!mLibrary)
        return;
    mGetGeometry = reinterpret_cast<GetGeometry>(::dlsym(mLibrary, "XGetGeometry"));
    mTranslate = reinterpret_cast<TranslateCoordinates>(::dlsym(mLibrary, "XTranslateCoordinates"));
    mMoveResize = reinterpret_cast<MoveResizeWindow>(::dlsym(mLibrary, "XMoveResizeWindow"));
#endif
}

XWindowCalls::~XWindowCalls()
{
    mGetGeometry = nullptr;
    mTranslate = nullptr;
    mMoveResize = nullptr;
    if (mLibrary)
        ::dlclose(mLibrary);
}

bool XWindowCalls::AskToCover(SDL_Window* window, int rootX, int rootY, int width, int height) const
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    if (!mMoveResize || width <= 0 || height <= 0 || !X11Info(window, info))
        return false;
    mMoveResize(info.info.x11.display, static_cast<unsigned long>(info.info.x11.window), rootX, rootY,
                static_cast<unsigned>(width), static_cast<unsigned>(height));
    return true;
#else
    (void)window;
    (void)rootX;
    (void)rootY;
    (void)width;
    (void)height;
    return false;
#endif
}

bool XWindowCalls::AskPlace(SDL_Window* window, XWindowPlace& place) const
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    if (!mGetGeometry || !mTranslate || !X11Info(window, info))
        return false;
    void* display = info.info.x11.display;
    const unsigned long xwindow = static_cast<unsigned long>(info.info.x11.window);
    unsigned long root = 0, child = 0;
    int at = 0, unused = 0;
    unsigned w = 0, h = 0, rootW = 0, rootH = 0, border = 0, depth = 0;
    if (!mGetGeometry(display, xwindow, &root, &at, &at, &w, &h, &border, &depth) ||
        !mGetGeometry(display, root, &child, &unused, &unused, &rootW, &rootH, &border, &depth) ||
        !mTranslate(display, xwindow, root, 0, 0, &place.rootX, &place.rootY, &child))
        return false;
    place.width = static_cast<int>(w);
    place.height = static_cast<int>(h);
    place.rootWidth = static_cast<int>(rootW);
    place.rootHeight = static_cast<int>(rootH);
    return true;
#else
    (void)window;
    (void)place;
    return false;
#endif
}

} // namespace platform
