// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Presents through the window system's own surface for the window: only the
// rectangles that changed are put through the palette, scaled into the
// surface and handed to the window system (on X11 through shared memory,
// without OpenGL). At a whole scale, of each rectangle only the parts whose
// pixels differ from the ones last presented there go: the engine marks
// the whole board while a few electron balls move on it, and most of its
// frames are the same as the one before. A screen larger than the part of the window a child sees
// is scaled down to fit it by an area filter: each output pixel is the
// average of the colours of the screen pixels it covers, weighed by how
// much of each it covers, so that a wire or a letter one pixel wide stays
// to be seen instead of falling between two output pixels.
#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Presenter.h"

namespace platform {

// The area filter from the screen down to a smaller picture.
class BoxFilter {
public:
    // For a screen of screenW x screenH shown as pictureW x pictureH
    // (neither larger than the screen's).
    void Make(int screenW, int screenH, int pictureW, int pictureH);
    bool IsFor(int pictureW, int pictureH) const { return mX.picture == pictureW && mY.picture == pictureH; }
    // The colour of picture pixel (px, py) as 0x00RRGGBB, the screen moved
    // by its view offset (black where it is moved off).
    uint32_t Sample(const ScreenImage& screen, const uint32_t* rgb, int px, int py) const;

private:
    // One direction: picture pixel d covers the screen pixels from first[d],
    // weighed by weights[begin[d]] .. weights[begin[d + 1] - 1], which add
    // up to `source`.
    struct Axis {
        int source = 0;
        int picture = 0;
        std::vector<int> first;
        std::vector<int> begin;
        std::vector<uint32_t> weights;
        void Make(int sourceSize, int pictureSize);
    };
    Axis mX;
    Axis mY;
};

// The parts of rectangle r (inside the screen) where the screen `now`
// differs from `shown` (both `width` pixels a row): rectangles inside r,
// between them covering every pixel that differs (and a few that do not,
// to keep them few), appended to `parts`. `shown` takes `now`'s pixels in
// them.
void FindChangedParts(const uint8_t* now, uint8_t* shown, int width, const ScreenRect& r,
                      std::vector<ScreenRect>& parts);

class SurfacePresenter final : public Presenter {
public:
    // Null when the window system has no surface for the window whose
    // pixels a present can write (32 or 16 bits a pixel); `why` says then
    // what it had.
    static std::unique_ptr<SurfacePresenter> Open(SDL_Window* window, int screenW, int screenH, std::string& why);

    bool Present(const ScreenImage& screen, const ScreenRect* rects, size_t count, bool& whole,
                 uint64_t& pixels) override;
    void WindowChanged(const WindowArea& area) override { mArea = area; }
    void ToScreen(int wx, int wy, int offsetX, int offsetY, int& sx, int& sy) const override;
    bool ReadFrame(const ScreenImage& screen, std::vector<uint32_t>& rgb) const override;
    bool ThroughSurface() const override { return true; }

private:
    SurfacePresenter(SDL_Window* window, int screenW, int screenH)
        : mWindow(window), mScreenW(screenW), mScreenH(screenH),
          mShownPixels(static_cast<size_t>(screenW) * static_cast<size_t>(screenH))
    {
    }
    // The rectangles at a whole scale, or scaled down; each output rectangle
    // written goes on mOut.
    void ScaleUp(const ScreenImage& screen, const ScreenRect* rects, size_t count, SDL_Surface* surface,
                 const Placement& p, const SDL_Rect& place);
    // The screen as presented, from these rectangles.
    void Remember(const ScreenImage& screen, const ScreenRect* rects, size_t count);
    void ScaleDown(const ScreenImage& screen, const ScreenRect* rects, size_t count, SDL_Surface* surface,
                   const Placement& p, const SDL_Rect& place);

    SDL_Window* mWindow;
    int mScreenW;
    int mScreenH;
    WindowArea mArea;
    PaletteColours mColours;
    BoxFilter mFilter;
    // What the last present drew on: the surface, its size and the part of
    // it seen. A change repaints everything.
    const SDL_Surface* mShownSurface = nullptr;
    int mShownW = 0;
    int mShownH = 0;
    ScreenRect mShownOut;
    // The screen's pixels as the surface shows them (what the last present
    // of each of them put there).
    std::vector<uint8_t> mShownPixels;
    std::vector<ScreenRect> mParts;
    std::vector<SDL_Rect> mOut;
};

} // namespace platform
