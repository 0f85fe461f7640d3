#include "Platform/Window.h"

#include <SDL.h>

#include <algorithm>

#include "Platform/EventLoop.h"
#include "Platform/MessageBox.h"
#include "Platform/Trace.h"

namespace platform {
namespace {

Window*& MainWindow()
{
    static Window* window = nullptr;
    return window;
}

SDL_Window* Sdl(void* p) { return static_cast<SDL_Window*>(p); }
SDL_Renderer* Renderer(void* p) { return static_cast<SDL_Renderer*>(p); }
SDL_Texture* Texture(void* p) { return static_cast<SDL_Texture*>(p); }

} // namespace

bool InitVideo()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Trace("Could not start the window system: %s\n", SDL_GetError());
        return false;
    }
    return true;
}

void ShutdownWindowSystem()
{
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
    // Until the engine loads one, a grey ramp: index i is grey level i.
    for (int i = 0; i < 256; ++i)
        mPalette[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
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

bool Window::Create(const std::string& title, int width, int height)
{
    Destroy();
    mTitle = title;
    mWidth = std::max(width, 1);
    mHeight = std::max(height, 1);
    mPixels.assign(static_cast<size_t>(mWidth) * mHeight, 0);
    mRgb.assign(mPixels.size(), 0);
    MainWindow() = this;
    if (!InitVideo())
        return false;
    mScale = ScaleThatFits();
    SDL_Window* w = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, mWidth * mScale,
                                     mHeight * mScale, SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w) {
        Trace("Could not open the window: %s\n", SDL_GetError());
        return false;
    }
    mWindow = w;
    mWindowId = SDL_GetWindowID(w);
    SDL_Renderer* r = SDL_CreateRenderer(w, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!r)
        r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    if (r) {
        mRenderer = r;
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        // The logical size letterboxes full screen and maps mouse positions
        // back to screen pixels.
        SDL_RenderSetLogicalSize(r, mWidth, mHeight);
        SDL_RenderSetIntegerScale(r, SDL_TRUE);
        mTexture = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, mWidth, mHeight);
        if (!mTexture)
            Trace("Could not create the screen texture: %s\n", SDL_GetError());
    } else {
        Trace("Could not create a renderer: %s\n", SDL_GetError());
    }
    SetMessageBoxParent(w);
    return true;
}

void Window::Destroy()
{
    if (mTexture)
        SDL_DestroyTexture(Texture(mTexture));
    if (mRenderer)
        SDL_DestroyRenderer(Renderer(mRenderer));
    if (mWindow) {
        SetMessageBoxParent(nullptr);
        SDL_DestroyWindow(Sdl(mWindow));
    }
    mTexture = mRenderer = mWindow = nullptr;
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
    SDL_SetWindowSize(Sdl(mWindow), mWidth * mScale, mHeight * mScale);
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
    Invalidate();
    return 0;
}

void Window::SetPalette(int first, int count, const PaletteEntry* entries)
{
    if (!entries)
        return;
    for (int i = 0; i < count; ++i) {
        int index = first + i;
        if (index >= 0 && index < 256)
            mPalette[static_cast<size_t>(index)] = entries[i];
    }
}

void Window::Present()
{
    if (!mRenderer || !mTexture)
        return;
    uint32_t lut[256];
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry& p = mPalette[static_cast<size_t>(i)];
        lut[i] = 0xFF000000u | (uint32_t{p.red} << 16) | (uint32_t{p.green} << 8) | p.blue;
    }
    for (size_t i = 0; i < mPixels.size(); ++i)
        mRgb[i] = lut[mPixels[i]];
    SDL_UpdateTexture(Texture(mTexture), nullptr, mRgb.data(), mWidth * 4);
    SDL_SetRenderDrawColor(Renderer(mRenderer), 0, 0, 0, 255);
    SDL_RenderClear(Renderer(mRenderer));
    const SDL_Rect at{mViewOffsetX, mViewOffsetY, mWidth, mHeight};
    SDL_RenderCopy(Renderer(mRenderer), Texture(mTexture), nullptr, &at);
    SDL_RenderPresent(Renderer(mRenderer));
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
    sx = wx;
    sy = wy;
    return wx >= 0 && wy >= 0 && wx < mWidth && wy < mHeight;
}

} // namespace platform
