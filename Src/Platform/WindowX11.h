// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where an X window really is, asked of the X server. SDL takes a
// full-screen window to cover the display at once; without a window manager
// to carry the request out, the window keeps its old size and place (larger
// than a small display and partly off it, or smaller than a large one), and
// a picture placed for the display would be cut off.
#include <cstdint>

struct SDL_Window;

namespace platform {

// The X server connection SDL's window is on (every SDL window shares its
// display's), for waiting on it.
struct XConnection {
    int socket = -1;          // -1: the window is not an X window
    void* display = nullptr;  // the X library's Display
};
XConnection XConnectionOf(uint32_t sdlWindowId);
// Whether the X library holds events it has read from the connection and
// not handed out (read with the reply to a request, they no longer show on
// the socket). Asks the server nothing.
bool XEventsHeld(const XConnection& connection);

struct XWindowPlace {
    int width = 0;      // the window's size
    int height = 0;
    int rootX = 0;      // its top-left corner on the display
    int rootY = 0;
    int rootWidth = 0;  // the display's size
    int rootHeight = 0;
};

// The calls of the X library SDL loaded (the program does not link it),
// with the library held open for as long as they may be called: none of
// them outlives the handle it came from.
class XWindowCalls {
public:
    // Holds the X library when SDL has it loaded; otherwise every call
    // answers false.
    XWindowCalls();
    ~XWindowCalls();
    XWindowCalls(const XWindowCalls&) = delete;
    XWindowCalls& operator=(const XWindowCalls&) = delete;

    // False when the window is not an X window (or the X library is not
    // there).
    bool AskPlace(SDL_Window* window, XWindowPlace& place) const;
    // Asks for the window to cover that part of the display, as a window
    // manager makes a full-screen window do (without one, the X server does
    // it at once). False when the window is not an X window.
    bool AskToCover(SDL_Window* window, int rootX, int rootY, int width, int height) const;

private:
    using GetGeometry = int (*)(void*, unsigned long, unsigned long*, int*, int*, unsigned*, unsigned*, unsigned*,
                                unsigned*);
    using TranslateCoordinates = int (*)(void*, unsigned long, unsigned long, int, int, int*, int*, unsigned long*);
    using MoveResizeWindow = int (*)(void*, unsigned long, int, int, unsigned, unsigned);

    void* mLibrary = nullptr;
    GetGeometry mGetGeometry = nullptr;
    TranslateCoordinates mTranslate = nullptr;
    MoveResizeWindow mMoveResize = nullptr;
};

} // namespace platform
