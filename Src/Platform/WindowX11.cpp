// What the X server says of the window, apart from the rest of the window
// code: the X headers SDL's window-system header brings in define macros
// (None, Status, Bool) that clash with the program's own names.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

namespace platform {

// The size the window really has on an X server, asked of the server.
// SDL takes a full-screen window to be as large as the display at once;
// without a window manager to carry the request out, the window keeps its
// old size, and a picture placed for the display would be cut off. False
// when the window is not an X window (or the X library is not there).
bool XWindowSize(SDL_Window* window, int& width, int& height)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return false;
    // From the X library SDL loaded; the program does not link it.
    using GetGeometry = int (*)(void*, unsigned long, unsigned long*, int*, int*, unsigned*, unsigned*, unsigned*,
                                unsigned*);
    static const GetGeometry getGeometry = [] {
        void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
        GetGeometry f = x11 ? reinterpret_cast<GetGeometry>(::dlsym(x11, "XGetGeometry")) : nullptr;
        if (x11)
            ::dlclose(x11); // SDL keeps it loaded
        return f;
    }();
    if (!getGeometry)
        return false;
    unsigned long root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (!getGeometry(info.info.x11.display, static_cast<unsigned long>(info.info.x11.window), &root, &x, &y, &w, &h,
                     &border, &depth))
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
#else
    (void)window;
    (void)width;
    (void)height;
    return false;
#endif
}

} // namespace platform
