// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's one window. The engine composes a 640 x 480 screen of 8-bit
// palette indexes; the window shows it full screen (letterboxed at the
// largest whole scale that fits) or as a window scaled by the largest whole
// factor that fits the desktop. On a display or in a window smaller than
// the screen, the picture is scaled down to fit, its aspect kept, and the
// mouse is mapped through the same placement.
//
// A presenter behind the window puts the screen on the display (see
// Presenter.h): through the window's own surface, only the rectangles that
// changed, or, where the window system has no such surface or when
// SDL_FRAMEBUFFER_ACCELERATION asks for acceleration, through SDL's
// accelerated renderer. The window tells it when the window changed, with
// where the window really is as the window system says then.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/PaletteDevice.h"
#include "Platform/Presenter.h"
#include "Platform/WindowX11.h"

namespace platform {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;

// Starts the window system if it is not running; false when no video driver
// can be started, and when the only one that starts shows nothing (SDL's
// offscreen or dummy driver) without being asked for by SDL_VIDEODRIVER.
bool InitVideo();
// The video driver the window system runs on; empty while it does not run.
std::string VideoDriverName();
// Ends the window system (and whatever else of SDL still runs) at the very
// end of the program, after the sound has stopped.
void ShutdownWindowSystem();
// Colour depth of the desktop in bits per pixel (0 when unknown).
int DesktopColorDepth();
// Why the window system could not be started or the window not opened, as
// the window system says it; empty while nothing has failed.
std::string WindowSystemError();

class Window {
public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The window that is open, or null. Events and message boxes go with it.
    static Window* Main();

    // Opens the window (not shown yet) with a screen of width x height
    // pixels. False when the window system refuses; the screen still exists
    // then, so the engine can compose without a display.
    bool Create(const std::string& title, int width = kScreenWidth, int height = kScreenHeight);
    void Destroy();
    bool IsOpen() const { return mWindow != nullptr; }

    void Show();
    bool IsShown() const { return mShown; }
    void SetTitle(const std::string& title);
    const std::string& Title() const { return mTitle; }

    // Full screen at the logical size, letterboxed; false puts the window
    // back. Returns 0 on success, else a non-zero failure code.
    int SetFullScreen(bool fullScreen);
    bool IsFullScreen() const { return mFullScreen; }
    // The whole factor the window is scaled by when not full screen (1 for
    // a window scaled down to fit a desktop smaller than the screen).
    int WindowScale() const { return mScale; }

    // The screen the engine composes: Width() x Height() bytes, top row first.
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    uint8_t* Pixels() { return mPixels.data(); }
    const uint8_t* Pixels() const { return mPixels.data(); }
    int Pitch() const { return mWidth; }

    // The display's palette device (DisplayPalette): SetPalette sets the
    // program's entries in the range (the static colours stay), Palette is
    // what the display shows now.
    void SetPalette(int first, int count, const PaletteEntry* entries);
    const std::array<PaletteEntry, 256>& Palette() const;

    // Shows the whole screen as it is now, through the palette device.
    void Present();
    // Shows only these rectangles of the screen (cut to it). The whole
    // window is repainted instead when the palette, the view offset or the
    // window's surface changed since the last present, or the window system
    // lost what the window showed.
    void PresentRects(const ScreenRect* rects, size_t count);
    // The window system lost what the window showed (exposed, resized):
    // the next present repaints all of it. Where the window really is is
    // asked of the window system again now (a window manager resizes the
    // window after the request, and the window is exposed when it does).
    void Exposed();
    // How often a present has put a frame on the display, and how many of
    // those repainted the whole window.
    uint64_t PresentCount() const { return mPresents; }
    uint64_t WholePresentCount() const { return mWholePresents; }
    // Screen pixels the last present put through the palette.
    uint64_t LastPresentPixels() const { return mLastPresentPixels; }
    // True when presenting through the window surface, false through the
    // accelerated renderer (or when nothing is open).
    bool PresentsThroughSurface() const { return mPresenter && mPresenter->ThroughSurface(); }
    // Reads back what the display shows: Width() x Height() colours
    // 0x00RRGGBB, top row first. False when there is no renderer to read.
    bool ReadPresentedFrame(std::vector<uint32_t>& rgb) const;
    // Shows the screen moved by (dx, dy) from its place, at once, as moving
    // the view inside its frame does; (0, 0) puts it back.
    void SetViewOffset(int dx, int dy);
    int ViewOffsetX() const { return mViewOffsetX; }
    int ViewOffsetY() const { return mViewOffsetY; }
    // Asks for a Paint event, as invalidating the window does.
    void Invalidate();

    // A mouse position as SDL reports it (in window coordinates; already
    // mapped by the renderer's logical size when presenting through the
    // renderer) in screen coordinates; false when it lies outside the
    // screen, in the letterbox bars around it. A view moved by the view
    // offset moves the pixels under the pointer with it. A picture scaled
    // down maps each window pixel to the screen pixel under its middle.
    bool ToScreen(int wx, int wy, int& sx, int& sy) const;

    uint32_t SdlWindowId() const { return mWindowId; }

private:
    int ScaleThatFits() const;
    // The window's size for the desktop: the screen scaled by the whole
    // factor that fits, or scaled down to fit a desktop smaller than it.
    void SizeThatFits(int& w, int& h) const;
    void ApplyWindowSize();
    // Asks the window system where the window is, after it changed, has
    // a full-screen window cover the display where no window manager made
    // it, and tells the presenter.
    void NoteWindowChanged();
    ScreenImage Image() const { return ScreenImage{mPixels.data(), mViewOffsetX, mViewOffsetY}; }

    void* mWindow = nullptr; // SDL_Window
    std::unique_ptr<Presenter> mPresenter;
    // The X library's calls, while an X window is open.
    std::unique_ptr<XWindowCalls> mX;
    // Where the window is, as asked when it last changed.
    WindowArea mArea;
    // Whether this full screen has asked the window to cover the display.
    bool mCoverAsked = false;
    // The view offset the last present showed.
    int mShownOffsetX = 0;
    int mShownOffsetY = 0;
    bool mWholePending = true;
    std::vector<ScreenRect> mScratch;
    uint32_t mWindowId = 0;
    std::string mTitle;
    int mWidth = kScreenWidth;
    int mHeight = kScreenHeight;
    int mScale = 1;
    bool mShown = false;
    bool mFullScreen = false;
    int mViewOffsetX = 0;
    int mViewOffsetY = 0;
    uint64_t mPresents = 0;
    uint64_t mWholePresents = 0;
    uint64_t mLastPresentPixels = 0;
    std::vector<uint8_t> mPixels;
};

} // namespace platform
