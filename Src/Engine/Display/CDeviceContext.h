// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a bitmap is drawn to: an 8-bit surface of palette indexes, top row
// first, such as the window's screen. A context without bits takes nothing.
#include <cstdint>

namespace platform {
class Window;
}

struct CDeviceContext {
    uint8_t* bits = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;

    bool IsValid() const { return bits && width > 0 && height > 0 && pitch >= width; }
    // The window's screen; an empty context without a window.
    static CDeviceContext OfWindow(platform::Window* window);
    // The main window's screen (the engine's main view).
    static CDeviceContext MainView();
};
