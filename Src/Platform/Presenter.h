// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the window's screen reaches the display. The engine composes a screen
// of 8-bit palette indexes; a presenter puts the rectangles of it that
// changed through the palette onto the window, in one of two ways:
// SurfacePresenter writes them into the window system's own surface for the
// window (on X11 shared memory, no OpenGL), RendererPresenter into a
// streaming texture of SDL's accelerated renderer, for window systems
// without such a surface. The window owns one of them and tells it when the
// window changed; neither asks the window system where the window is.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/PaletteDevice.h"
#include "Platform/WindowX11.h"

namespace platform {

// A rectangle of the screen in screen pixels.
struct ScreenRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    bool operator==(const ScreenRect&) const = default;
};

// The screen as a present shows it: its pixels (width x height, top row
// first, as the presenter was made for) and the view offset it is moved by.
struct ScreenImage {
    const uint8_t* pixels = nullptr;
    int offsetX = 0;
    int offsetY = 0;
};

// Where the window is, as the window system said when the window last
// changed (placeKnown only where an X server was asked).
struct WindowArea {
    bool placeKnown = false;
    XWindowPlace place;
    bool fullScreen = false;
};

// The part of a surface of surfaceW x surfaceH that a child sees: all of
// it, or less where the window is really smaller than the window system's
// surface for it, or (full screen) reaches off the display.
ScreenRect VisiblePart(int surfaceW, int surfaceH, const WindowArea& area);

// Where a screen of screenW x screenH lies on an output: scaled by the
// largest whole factor that fits, or, where the output is smaller than the
// screen, scaled down to fit with its aspect kept; centred (letterboxed).
struct Placement {
    int left = 0;   // the picture's top-left corner, in output pixels
    int top = 0;
    int width = 0;  // its size in output pixels (0 x 0 on an empty output)
    int height = 0;
    int scale = 0;  // the whole factor, 0 when scaled down

    bool operator==(const Placement&) const = default;
};
Placement PlaceScreen(const ScreenRect& out, int screenW, int screenH);

// a / b rounded down, for either sign of a (b > 0): where a scaled
// coordinate falls, to the left of the origin too.
int64_t FloorDiv(int64_t a, int64_t b);

// The screen coordinate shown at output coordinate `at` on an axis where
// the picture begins at `origin` and is `size` output pixels long for
// `screenSize` screen pixels: the screen pixel under the middle of that
// output pixel. Outside the picture it lies outside 0..screenSize-1.
int OutputToScreen(int at, int origin, int size, int screenSize);
// The output coordinate that shows screen coordinate `at` (the middle of
// what it covers), the other way round.
int ScreenToOutput(int at, int origin, int size, int screenSize);

// The display palette's colours for an output's pixel format, made again
// only when the palette or the format changed.
class PaletteColours {
public:
    // True when the colours changed. `format` is an SDL_PixelFormat, or
    // null for ARGB8888.
    bool Update(const void* format);
    // Each entry in the output's pixel format.
    const uint32_t* Mapped() const { return mMapped.data(); }
    // Each entry as 0x00RRGGBB.
    const uint32_t* Rgb() const { return mRgb.data(); }

private:
    std::array<PaletteEntry, 256> mShownPalette{};
    uint32_t mShownFormat = 0;
    std::array<uint32_t, 256> mMapped{};
    std::array<uint32_t, 256> mRgb{};
};

class Presenter {
public:
    virtual ~Presenter() = default;

    // Puts these rectangles of the screen (inside it) on the display, or
    // all of it when `whole` is set or what it showed with (palette, pixel
    // format, surface, the part of the window seen) changed. False when
    // nothing reached the display; else `pixels` is the number of screen
    // pixels presented (the display shows them as the screen has them;
    // those it showed so already need not be sent again) and `whole`
    // whether all was repainted.
    virtual bool Present(const ScreenImage& screen, const ScreenRect* rects, size_t count, bool& whole,
                         uint64_t& pixels) = 0;
    // The window was resized, moved to or from full screen, or exposed.
    virtual void WindowChanged(const WindowArea& area) = 0;
    // The screen pixel under a mouse position as SDL reports it (in window
    // coordinates; already mapped by the renderer's logical size when
    // presenting through the renderer), for a picture shown with that view
    // offset. Not cut to the screen.
    virtual void ToScreen(int wx, int wy, int offsetX, int offsetY, int& sx, int& sy) const = 0;
    // What the display shows of each screen pixel (the output pixel under
    // its middle) as 0x00RRGGBB, screen-sized, top row first; black where
    // it is not shown. False when it cannot be read.
    virtual bool ReadFrame(const ScreenImage& screen, std::vector<uint32_t>& rgb) const = 0;
    virtual bool ThroughSurface() const = 0;
};

} // namespace platform
