// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where an X window really is, asked of the X server. SDL takes a
// full-screen window to cover the display at once; without a window manager
// to carry the request out, the window keeps its old size and place (larger
// than a small display and partly off it, or smaller than a large one), and
// a picture placed for the display would be cut off.
struct SDL_Window;

namespace platform {

struct XWindowPlace {
    int width = 0;      // the window's size
    int height = 0;
    int rootX = 0;      // its top-left corner on the display
    int rootY = 0;
    int rootWidth = 0;  // the display's size
    int rootHeight = 0;
};

// False when the window is not an X window (or the X library is not there).
bool AskXWindowPlace(SDL_Window* window, XWindowPlace& place);
// Asks for the window to cover that part of the display, as a window
// manager makes a full-screen window do (without one, the X server does it
// at once). False when the window is not an X window.
bool AskXWindowToCover(SDL_Window* window, int rootX, int rootY, int width, int height);

} // namespace platform
