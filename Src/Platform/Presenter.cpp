// SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform/Presenter.h"

#include <SDL.h>

#include <algorithm>

namespace platform {

// Computes where a screen lies on an output and turns the palette into output pixels. VisiblePart
// yields a rectangle of the kind PlaceScreen fits a picture into. OutputToScreen and
// ScreenToOutput then convert along one axis, given a picture's origin and size. PaletteColours
// keeps the palette and format it last used and rebuilds its tables when either differs.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

ScreenRect VisiblePart(int surfaceW, int surfaceH, const WindowArea& area)
{
    int x0 = 0, y0 = 0, x1 = std::max(surfaceW, 0), y1 = std::max(surfaceH, 0);
    if (area.placeKnown) {
        // What the window really covers of the surface; full screen, what
        // of it lies on the display too (a window left larger than a small
        // display hangs off its edges).
        const XWindowPlace& p = area.place;
        x1 = std::min(x1, p.width);
        y1 = std::min(y1, p.height);
        if (area.fullScreen) {
            // A window at rootX -50 has its first 50 columns off the display, so x0 becomes 50.
            x0 = std::max(x0, -p.rootX);
            y0 = std::max(y0, -p.rootY);
            x1 = std::min(x1, p.rootWidth - p.rootX);
            y1 = std::min(y1, p.rootHeight - p.rootY);
        }
    }
    // A window wholly off the display would give a negative size; it becomes empty instead.
    return ScreenRect{x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

Placement PlaceScreen(const ScreenRect& out, int screenW, int screenH)
{
    Placement p;
    p.left = out.x;
    p.top = out.y;
    if (out.w <= 0 || out.h <= 0 || screenW <= 0 || screenH <= 0)
        return p;
    // The tighter axis decides: 640 x 480 on 1920 x 1080 gives min(3, 2) = 2, so 1280 x 960 at
    // left 320, top 60.
    const int whole = std::min(out.w / screenW, out.h / screenH);
    if (whole >= 1) {
        p.scale = whole;
        p.width = screenW * whole;
        p.height = screenH * whole;
    } else if (int64_t{out.w} * screenH <= int64_t{out.h} * screenW) {
        // Narrower than the screen's shape: as wide as the output, the
        // other way rounded down, as SDL's renderer letterboxes it.
        p.width = out.w;
        p.height = static_cast<int>(int64_t{screenH} * out.w / screenW);
        p.height = std::clamp(p.height, 1, out.h);
    } else {
        p.height = out.h;
        p.width = static_cast<int>(int64_t{screenW} * out.h / screenH);
        // On a very thin output the division can round to 0; at least one pixel is kept.
        p.width = std::clamp(p.width, 1, out.w);
    }
    p.left = out.x + (out.w - p.width) / 2;
    p.top = out.y + (out.h - p.height) / 2;
    return p;
}

int OutputToScreen(int at, int origin, int size, int screenSize)
{
    if (size <= 0)
        return -1;
    // Doubling keeps the half-pixel middle in whole numbers. With origin 0, size 1280 and
    // screenSize 640, output 3 gives 4480 / 2560, so 1. Output -1 gives -1, where plain division
    // would give 0, inside the picture.
    return static_cast<int>(FloorDiv((2 * int64_t{at - origin} + 1) * screenSize, 2 * int64_t{size}));
}

int ScreenToOutput(int at, int origin, int size, int screenSize)
{
    if (screenSize <= 0)
        return origin - 1;
    return origin + static_cast<int>(FloorDiv((2 * int64_t{at} + 1) * size, 2 * int64_t{screenSize}));
}

bool PaletteColours::Update(const void* format)
{
    const auto& palette = DisplayPalette().Entries();
    const SDL_PixelFormat* f = static_cast<const SDL_PixelFormat*>(format);
    const uint32_t formatId = f ? f->format : uint32_t{SDL_PIXELFORMAT_ARGB8888};
    // The stored format starts at 0, which ARGB8888 never equals, so a first call with it builds
    // the tables even for an all-black palette. Flags are not compared, as they do not affect the
    // colours.
    if (formatId == mShownFormat &&
        std::equal(palette.begin(), palette.end(), mShownPalette.begin(), [](const PaletteEntry& a, const PaletteEntry& b) {
            return a.red == b.red && a.green == b.green && a.blue == b.blue;
        }))
        return false;
    for (size_t i = 0; i < 256; ++i) {
        const PaletteEntry& p = palette[i];
        mRgb[i] = (uint32_t{p.red} << 16) | (uint32_t{p.green} << 8) | p.blue;
        mMapped[i] = f ? SDL_MapRGB(f, p.red, p.green, p.blue) : 0xFF000000u | mRgb[i];
    }
    mShownPalette = palette;
    mShownFormat = formatId;
    return true;
}

} // namespace platform
