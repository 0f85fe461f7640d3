// SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform/Window.h"

#include "Platform/Cursor.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "Platform/EventLoop.h"
#include "Platform/HangUp.h"
#include "Platform/MessageBox.h"
#include "Platform/PresenterRenderer.h"
#include "Platform/PresenterSurface.h"
#include "Platform/Trace.h"
#include "Platform/WindowX11.h"

namespace platform {
namespace {

Window*& MainWindow()
{
    static Window* window = nullptr;
    return window;
}

std::string& LastFailure()
{
    static std::string text;
    return text;
}

// Keeps the window system's reason, and traces it.
void NoteFailure(const char* what)
{
    const char* why = SDL_GetError();
    LastFailure() = why && *why ? why : "no reason given";
    Trace("%s: %s\n", what, LastFailure().c_str());
}

SDL_Window* Sdl(void* p) { return static_cast<SDL_Window*>(p); }

// The drivers that show nothing anywhere.
bool ShowsNothing(const char* driver)
{
    return SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0;
}

// Whether the driver is one of those SDL_VIDEODRIVER names (a list, comma
// separated).
bool AskedForByName(const char* driver)
{
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (!asked)
        asked = SDL_getenv("SDL_VIDEODRIVER");
    if (!asked)
        return false;
    const std::string list = asked;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        if (SDL_strcasecmp(list.substr(start, end - start).c_str(), driver) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

bool InitVideo()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        NoteFailure("Could not start the window system");
        return false;
    }
    // Where no display can be reached, SDL falls back on a driver that
    // shows nothing: the program would run where nobody can see or close
    // it. Such a driver is taken only when it is asked for by name (as the
    // tests ask for the dummy one).
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && ShowsNothing(driver) && !AskedForByName(driver)) {
        LastFailure() = std::string("no display can be reached (only SDL's ") + driver +
                        " driver started; is DISPLAY or WAYLAND_DISPLAY set?)";
        Trace("Could not start the window system: %s\n", LastFailure().c_str());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    // SDL turns SIGTERM and SIGINT into its quit from now on; a hang-up
    // ends the lab the same way.
    EndOnHangUp();
    LastFailure().clear();
    return true;
}

std::string VideoDriverName()
{
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    return driver ? driver : "";
}

std::string WindowSystemError() { return LastFailure(); }

void ShutdownWindowSystem()
{
    ResetCursors();
    if (SDL_WasInit(0) != 0)
        SDL_Quit();
}

int DesktopColorDepth()
{
    if (!InitVideo())
        return 0;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return 0;
    return static_cast<int>(SDL_BITSPERPIXEL(mode.format));
}

Window::Window()
{
    mPixels.assign(static_cast<size_t>(mWidth) * mHeight, 0);
}

Window::~Window() { Destroy(); }

Window* Window::Main() { return MainWindow(); }

int Window::ScaleThatFits() const
{
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
        return 1;
    int scale = std::min(usable.w / std::max(mWidth, 1), usable.h / std::max(mHeight, 1));
    return std::max(scale, 1);
}

void Window::SizeThatFits(int& w, int& h) const
{
    w = mWidth * mScale;
    h = mHeight * mScale;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || (usable.w >= mWidth && usable.h >= mHeight))
        return;
    // A desktop smaller than the screen: a window as large as fits, the
    // picture scaled down in it.
    const Placement p = PlaceScreen(ScreenRect{0, 0, usable.w, usable.h}, mWidth, mHeight);
    if (p.width > 0 && p.height > 0) {
        w = p.width;
        h = p.height;
    }
}

namespace {

// Whether SDL_FRAMEBUFFER_ACCELERATION (SDL's own variable) asks for the
// window to be drawn through an accelerated renderer.
bool AccelerationAsked()
{
    const char* hint = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    if (!hint || !*hint)
        return false;
    return !(SDL_strcmp(hint, "0") == 0 || SDL_strcasecmp(hint, "false") == 0 ||
             SDL_strcasecmp(hint, "software") == 0);
}

} // namespace

bool Window::Create(const std::string& title, int width, int height)
{
    Destroy();
    mTitle = title;
    mWidth = std::max(width, 1);
    mHeight = std::max(height, 1);
    mPixels.assign(static_cast<size_t>(mWidth) * mHeight, 0);
    MainWindow() = this;
    if (!InitVideo())
        return false;
    mScale = ScaleThatFits();
    int windowW = 0, windowH = 0;
    SizeThatFits(windowW, windowH);
    SDL_Window* w = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, windowW, windowH,
                                     SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w) {
        NoteFailure("Could not open the window");
        return false;
    }
    mWindow = w;
    mWindowId = SDL_GetWindowID(w);
    // Only an X server can say where the window really is.
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver && SDL_strcmp(driver, "x11") == 0)
        mX = std::make_unique<XWindowCalls>();
    // Typed characters arrive as text events in the keyboard's own layout
    // (text entry fields type them).
    SDL_StartTextInput();
    // Without a graphics card SDL's OpenGL renderer runs on a software
    // rasteriser that uploads and scales the whole frame for every present;
    // the window system's own surface takes just the changed rectangles
    // (on X11 through shared memory). SDL would put that surface on an
    // OpenGL texture too unless told not to, which SDL_FRAMEBUFFER_
    // ACCELERATION set in the environment still overrides.
    if (!AccelerationAsked()) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        std::string why;
        mPresenter = SurfacePresenter::Open(w, mWidth, mHeight, why);
        if (!mPresenter)
            Trace("No window surface to present to (%s); using the renderer\n", why.c_str());
    }
    if (!mPresenter) {
        mPresenter = RendererPresenter::Open(w, mWidth, mHeight);
        if (!mPresenter)
            Trace("Could not create a renderer: %s\n", SDL_GetError());
    }
    mWholePending = true;
    mCoverAsked = false;
    NoteWindowChanged();
    SetMessageBoxParent(w);
    return true;
}

void Window::Destroy()
{
    mPresenter.reset();
    if (mWindow) {
        SetMessageBoxParent(nullptr);
        SDL_DestroyWindow(Sdl(mWindow));
    }
    mWindow = nullptr;
    mX.reset();
    mArea = WindowArea{};
    mWholePending = true;
    mWindowId = 0;
    mShown = false;
    mFullScreen = false;
    if (MainWindow() == this)
        MainWindow() = nullptr;
}

void Window::Show()
{
    if (mWindow && !mShown) {
        SDL_ShowWindow(Sdl(mWindow));
        SDL_RaiseWindow(Sdl(mWindow));
    }
    mShown = true;
    Invalidate();
}

void Window::SetTitle(const std::string& title)
{
    mTitle = title;
    if (mWindow)
        SDL_SetWindowTitle(Sdl(mWindow), title.c_str());
}

void Window::ApplyWindowSize()
{
    if (!mWindow)
        return;
    mScale = ScaleThatFits();
    int w = 0, h = 0;
    SizeThatFits(w, h);
    SDL_SetWindowSize(Sdl(mWindow), w, h);
    SDL_SetWindowPosition(Sdl(mWindow), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

int Window::SetFullScreen(bool fullScreen)
{
    if (fullScreen == mFullScreen)
        return 0;
    if (mWindow) {
        if (SDL_SetWindowFullscreen(Sdl(mWindow), fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
            Trace("Could not change the display mode: %s\n", SDL_GetError());
            return -1;
        }
        if (!fullScreen)
            ApplyWindowSize();
    }
    mFullScreen = fullScreen;
    mWholePending = true;
    mCoverAsked = false;
    NoteWindowChanged();
    Invalidate();
    return 0;
}

void Window::Exposed()
{
    mWholePending = true;
    NoteWindowChanged();
}

void Window::NoteWindowChanged()
{
    // Asked of the window system only when the window changed (a size
    // change, an exposure, full screen): a round trip each present would
    // cost more than the present.
    mArea = WindowArea{};
    mArea.fullScreen = mFullScreen;
    if (!mWindow)
        return;
    mArea.placeKnown = mX && mX->AskPlace(Sdl(mWindow), mArea.place);
    const XWindowPlace& p = mArea.place;
    // Full screen and not covering the display: no window manager carried
    // the request out. The window is asked to cover it, once for each
    // switch to full screen; until it does, the picture goes where the
    // window is.
    if (mArea.placeKnown && mFullScreen && !mCoverAsked &&
        (p.rootX != 0 || p.rootY != 0 || p.width != p.rootWidth || p.height != p.rootHeight)) {
        mCoverAsked = true;
        // Asked again at once: without a window manager the X server has
        // carried the request out by the time it answers; a window manager
        // exposes the window when it is done.
        if (mX->AskToCover(Sdl(mWindow), 0, 0, p.rootWidth, p.rootHeight))
            mArea.placeKnown = mX->AskPlace(Sdl(mWindow), mArea.place);
    }
    if (mPresenter)
        mPresenter->WindowChanged(mArea);
}

void Window::SetPalette(int first, int count, const PaletteEntry* entries)
{
    DisplayPalette().SetEntries(first, count, entries);
}

const std::array<PaletteEntry, 256>& Window::Palette() const { return DisplayPalette().Entries(); }

void Window::Present()
{
    const ScreenRect all{0, 0, mWidth, mHeight};
    PresentRects(&all, 1);
}

void Window::PresentRects(const ScreenRect* rects, size_t count)
{
    // Cut to the screen; a rectangle that covers all of it is a whole repaint.
    mScratch.clear();
    bool whole = mWholePending || mViewOffsetX != mShownOffsetX || mViewOffsetY != mShownOffsetY;
    for (size_t i = 0; rects && i < count; ++i) {
        const int x0 = std::max(rects[i].x, 0), y0 = std::max(rects[i].y, 0);
        const int x1 = std::min(rects[i].x + std::max(rects[i].w, 0), mWidth);
        const int y1 = std::min(rects[i].y + std::max(rects[i].h, 0), mHeight);
        if (x0 >= x1 || y0 >= y1)
            continue;
        if (x0 == 0 && y0 == 0 && x1 == mWidth && y1 == mHeight)
            whole = true;
        mScratch.push_back({x0, y0, x1 - x0, y1 - y0});
    }
    uint64_t pixels = 0;
    if (!mPresenter || !mPresenter->Present(Image(), mScratch.data(), mScratch.size(), whole, pixels))
        return;
    // What a present leaves behind, whichever way it went to the display.
    mShownOffsetX = mViewOffsetX;
    mShownOffsetY = mViewOffsetY;
    mWholePending = false;
    mLastPresentPixels = pixels;
    ++mPresents;
    NoteDisplayChanged();
    if (whole)
        ++mWholePresents;
}

bool Window::ReadPresentedFrame(std::vector<uint32_t>& rgb) const
{
    return mPresenter && mPresenter->ReadFrame(Image(), rgb);
}

void Window::SetViewOffset(int dx, int dy)
{
    mViewOffsetX = dx;
    mViewOffsetY = dy;
    Present();
}

void Window::Invalidate()
{
    if (!mShown || HasEventOfKind(EventKind::Paint))
        return;
    Event e;
    e.kind = EventKind::Paint;
    PostEvent(e);
}

bool Window::ToScreen(int wx, int wy, int& sx, int& sy) const
{
    // The pixel under the pointer: the picture is moved by the view offset
    // it was shown with.
    sx = wx - mShownOffsetX;
    sy = wy - mShownOffsetY;
    if (mPresenter)
        mPresenter->ToScreen(wx, wy, mShownOffsetX, mShownOffsetY, sx, sy);
    return sx >= 0 && sy >= 0 && sx < mWidth && sy < mHeight;
}

} // namespace platform
