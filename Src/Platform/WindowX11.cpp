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
// From the X library SDL loaded; the program does not link it.
using GetGeometry = int (*)(void*, unsigned long, unsigned long*, int*, int*, unsigned*, unsigned*, unsigned*,
                            unsigned*);
using TranslateCoordinates = int (*)(void*, unsigned long, unsigned long, int, int, int*, int*, unsigned long*);
using MoveResizeWindow = int (*)(void*, unsigned long, int, int, unsigned, unsigned);

struct XCalls {
    GetGeometry getGeometry = nullptr;
    TranslateCoordinates translate = nullptr;
    MoveResizeWindow moveResize = nullptr;
};

const XCalls& Calls()
{
    static const XCalls calls = [] {
        XCalls c;
        if (void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD)) {
            c.getGeometry = reinterpret_cast<GetGeometry>(::dlsym(x11, "XGetGeometry"));
            c.translate = reinterpret_cast<TranslateCoordinates>(::dlsym(x11, "XTranslateCoordinates"));
            c.moveResize = reinterpret_cast<MoveResizeWindow>(::dlsym(x11, "XMoveResizeWindow"));
            ::dlclose(x11); // SDL keeps it loaded
        }
        return c;
    }();
    return calls;
}

bool X11Info(SDL_Window* window, SDL_SysWMinfo& info)
{
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display;
}
#endif

} // namespace

bool AskXWindowToCover(SDL_Window* window, int rootX, int rootY, int width, int height)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    const XCalls& x = Calls();
    if (!X11Info(window, info) || !x.moveResize || width <= 0 || height <= 0)
        return false;
    x.moveResize(info.info.x11.display, static_cast<unsigned long>(info.info.x11.window), rootX, rootY,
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

bool AskXWindowPlace(SDL_Window* window, XWindowPlace& place)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    if (!X11Info(window, info))
        return false;
    const XCalls& x = Calls();
    if (!x.getGeometry || !x.translate)
        return false;
    void* display = info.info.x11.display;
    const unsigned long xwindow = static_cast<unsigned long>(info.info.x11.window);
    unsigned long root = 0, child = 0;
    int at = 0, unused = 0;
    unsigned w = 0, h = 0, rootW = 0, rootH = 0, border = 0, depth = 0;
    if (!x.getGeometry(display, xwindow, &root, &at, &at, &w, &h, &border, &depth) ||
        !x.getGeometry(display, root, &child, &unused, &unused, &rootW, &rootH, &border, &depth) ||
        !x.translate(display, xwindow, root, 0, 0, &place.rootX, &place.rootY, &child))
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
