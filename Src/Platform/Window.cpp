// SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform/Window.h"

#include "Platform/Cursor.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "Platform/EventLoop.h"
#include "Platform/MessageBox.h"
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
SDL_Renderer* Renderer(void* p) { return static_cast<SDL_Renderer*>(p); }
SDL_Texture* Texture(void* p) { return static_cast<SDL_Texture*>(p); }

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

// The window surfaces whose pixels the present writes itself.
bool UsableSurface(const SDL_Surface* surface)
{
    return surface && surface->format &&
           (surface->format->BytesPerPixel == 4 || surface->format->BytesPerPixel == 2);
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
    SDL_Window* w = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, mWidth * mScale,
                                     mHeight * mScale, SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w) {
        NoteFailure("Could not open the window");
        return false;
    }
    mWindow = w;
    mWindowId = SDL_GetWindowID(w);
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
        SDL_Surface* surface = SDL_GetWindowSurface(w);
        if (UsableSurface(surface))
            mSurfaceMode = true;
        else
            Trace("No window surface to present to (%s); using the renderer\n",
                  surface ? "unusual pixel format" : SDL_GetError());
    }
    if (!mSurfaceMode && !CreateRenderer())
        Trace("Could not create a renderer: %s\n", SDL_GetError());
    mWholePending = true;
    SetMessageBoxParent(w);
    return true;
}

bool Window::CreateRenderer()
{
    SDL_Window* w = Sdl(mWindow);
    SDL_Renderer* r = SDL_CreateRenderer(w, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!r)
        r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    if (!r)
        return false;
    mRenderer = r;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // The logical size letterboxes full screen and maps mouse positions
    // back to screen pixels.
    SDL_RenderSetLogicalSize(r, mWidth, mHeight);
    SDL_RenderSetIntegerScale(r, SDL_TRUE);
    mTexture = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, mWidth, mHeight);
    if (!mTexture)
        Trace("Could not create the screen texture: %s\n", SDL_GetError());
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
    mSurfaceMode = false;
    mShownSurface = nullptr;
    mWholePending = true;
    mMeasurePending = true;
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
    mWholePending = true;
    mMeasurePending = true;
    mCoverAsked = false;
    Invalidate();
    return 0;
}

void Window::SetPalette(int first, int count, const PaletteEntry* entries)
{
    DisplayPalette().SetEntries(first, count, entries);
}

const std::array<PaletteEntry, 256>& Window::Palette() const { return DisplayPalette().Entries(); }

void Window::Placement(const ScreenRect& out, int& scale, int& left, int& top) const
{
    // An output smaller than the screen shows its middle at scale 1: the
    // corner lies left of or above the output, and every write is cut to it.
    scale = std::max(1, std::min(out.w / mWidth, out.h / mHeight));
    left = out.x + (out.w - mWidth * scale) / 2;
    top = out.y + (out.h - mHeight * scale) / 2;
}

ScreenRect Window::OutputRect(int surfaceW, int surfaceH) const
{
    // Asked of the window system only when the window may have changed (a
    // size change, an exposure, full screen): a round trip each present
    // would cost more than the present.
    if (mMeasurePending || surfaceW != mMeasuredForW || surfaceH != mMeasuredForH) {
        mMeasurePending = false;
        mMeasuredForW = surfaceW;
        mMeasuredForH = surfaceH;
        mXPlaceKnown = mWindow && AskXWindowPlace(Sdl(mWindow), mXPlace);
        // Full screen and not covering the display: no window manager
        // carried the request out. The window is asked to cover it, once
        // for each switch to full screen; until it does, the picture goes
        // where the window is.
        if (mXPlaceKnown && mFullScreen && !mCoverAsked &&
            (mXPlace.rootX != 0 || mXPlace.rootY != 0 || mXPlace.width != mXPlace.rootWidth ||
             mXPlace.height != mXPlace.rootHeight)) {
            mCoverAsked = true;
            // Asked again at once: without a window manager the X server
            // has carried the request out by the time it answers; a window
            // manager exposes the window when it is done.
            if (AskXWindowToCover(Sdl(mWindow), 0, 0, mXPlace.rootWidth, mXPlace.rootHeight))
                mXPlaceKnown = AskXWindowPlace(Sdl(mWindow), mXPlace);
        }
    }
    int x0 = 0, y0 = 0, x1 = std::max(surfaceW, 0), y1 = std::max(surfaceH, 0);
    if (mXPlaceKnown) {
        // What the window really covers of the surface; full screen, what
        // of it lies on the display too (a window left larger than a small
        // display hangs off its edges).
        x1 = std::min(x1, mXPlace.width);
        y1 = std::min(y1, mXPlace.height);
        if (mFullScreen) {
            x0 = std::max(x0, -mXPlace.rootX);
            y0 = std::max(y0, -mXPlace.rootY);
            x1 = std::min(x1, mXPlace.rootWidth - mXPlace.rootX);
            y1 = std::min(y1, mXPlace.rootHeight - mXPlace.rootY);
        }
    }
    return ScreenRect{x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

bool Window::UpdateColours(const void* format)
{
    const auto& palette = DisplayPalette().Entries();
    const SDL_PixelFormat* f = static_cast<const SDL_PixelFormat*>(format);
    const uint32_t formatId = f ? f->format : uint32_t{SDL_PIXELFORMAT_ARGB8888};
    if (formatId == mShownFormat &&
        std::equal(palette.begin(), palette.end(), mShownPalette.begin(), [](const PaletteEntry& a, const PaletteEntry& b) {
            return a.red == b.red && a.green == b.green && a.blue == b.blue;
        }))
        return false;
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry& p = palette[static_cast<size_t>(i)];
        mColours[static_cast<size_t>(i)] = f ? SDL_MapRGB(f, p.red, p.green, p.blue)
                                             : 0xFF000000u | (uint32_t{p.red} << 16) | (uint32_t{p.green} << 8) | p.blue;
    }
    mShownPalette = palette;
    mShownFormat = formatId;
    return true;
}

namespace {

// One screen rectangle (inside the screen) through the colours into an
// output of pixels of type Pixel, each screen pixel a scale x scale block
// whose top-left corner is at (left + x * scale, top + y * scale); only what
// falls inside `into` (output pixels) is written.
template <class Pixel>
void Convert(const uint8_t* screen, int screenPitch, const ScreenRect& r, const uint32_t* colours, uint8_t* out,
             int outPitch, int scale, int left, int top, const SDL_Rect& into)
{
    const int x0 = std::max(into.x, left + r.x * scale);
    const int x1 = std::min(into.x + into.w, left + (r.x + r.w) * scale);
    const int y0 = std::max(into.y, top + r.y * scale);
    const int y1 = std::min(into.y + into.h, top + (r.y + r.h) * scale);
    if (x0 >= x1 || y0 >= y1)
        return;
    for (int oy = y0; oy < y1;) {
        const int sy = (oy - top) / scale;
        // The output rows this screen row covers: the first is converted,
        // the others copy it.
        const int rows = std::min(y1, top + (sy + 1) * scale) - oy;
        const uint8_t* src = screen + static_cast<ptrdiff_t>(sy) * screenPitch;
        Pixel* dst = reinterpret_cast<Pixel*>(out + static_cast<ptrdiff_t>(oy) * outPitch);
        if (scale == 1) {
            const uint8_t* from = src + (x0 - left);
            Pixel* to = dst + x0;
            const int n = x1 - x0;
            int i = 0;
            if constexpr (sizeof(Pixel) == 4) {
                // Eight indexes a load, two colours a store.
                for (; i + 8 <= n; i += 8) {
                    uint64_t b = 0;
                    std::memcpy(&b, from + i, 8);
                    const uint64_t packed[4] = {
                        colours[b & 0xFF] | uint64_t{colours[(b >> 8) & 0xFF]} << 32,
                        colours[(b >> 16) & 0xFF] | uint64_t{colours[(b >> 24) & 0xFF]} << 32,
                        colours[(b >> 32) & 0xFF] | uint64_t{colours[(b >> 40) & 0xFF]} << 32,
                        colours[(b >> 48) & 0xFF] | uint64_t{colours[b >> 56]} << 32};
                    std::memcpy(to + i, packed, sizeof packed);
                }
            }
            for (; i < n; ++i)
                to[i] = static_cast<Pixel>(colours[from[i]]);
        } else if (scale == 2 && ((x0 - left) & 1) == 0 && ((x1 - left) & 1) == 0) {
            // Both output pixels of a screen pixel in one store.
            const uint8_t* from = src + ((x0 - left) >> 1);
            uint8_t* to = reinterpret_cast<uint8_t*>(dst + x0);
            const int n = (x1 - x0) >> 1;
            int i = 0;
            if constexpr (sizeof(Pixel) == 4) {
                for (; i + 8 <= n; i += 8, to += 16 * sizeof(Pixel)) {
                    uint64_t b = 0;
                    std::memcpy(&b, from + i, 8);
                    uint64_t packed[8];
                    for (int k = 0; k < 8; ++k) {
                        const uint64_t c = colours[(b >> (8 * k)) & 0xFF];
                        packed[k] = c | c << 32;
                    }
                    std::memcpy(to, packed, sizeof packed);
                }
            }
            for (; i < n; ++i, to += 2 * sizeof(Pixel)) {
                const Pixel c = static_cast<Pixel>(colours[from[i]]);
                const Pixel pair[2] = {c, c};
                std::memcpy(to, pair, sizeof pair);
            }
        } else {
            for (int ox = x0; ox < x1; ++ox)
                dst[ox] = static_cast<Pixel>(colours[src[(ox - left) / scale]]);
        }
        const size_t bytes = static_cast<size_t>(x1 - x0) * sizeof(Pixel);
        const uint8_t* first = reinterpret_cast<const uint8_t*>(dst + x0);
        for (int k = 1; k < rows; ++k)
            std::memcpy(out + static_cast<ptrdiff_t>(oy + k) * outPitch + static_cast<ptrdiff_t>(x0) * sizeof(Pixel),
                        first, bytes);
        oy += rows;
    }
}

} // namespace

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
    if (mSurfaceMode)
        PresentToSurface(mScratch.data(), mScratch.size(), whole);
    else if (mRenderer && mTexture)
        PresentToRenderer(mScratch.data(), mScratch.size(), whole);
}

void Window::PresentToSurface(const ScreenRect* rects, size_t count, bool whole)
{
    SDL_Window* window = Sdl(mWindow);
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!UsableSurface(surface))
        return;
    if (UpdateColours(surface->format))
        whole = true;
    if (surface != mShownSurface || surface->w != mShownW || surface->h != mShownH)
        whole = true;
    if (!whole && count == 0)
        return;
    const ScreenRect seen = OutputRect(surface->w, surface->h);
    int scale = 1, left = 0, top = 0;
    Placement(seen, scale, left, top);
    // The picture stays inside its letterboxed place, moved by the view
    // offset within it, and that place is cut to what the window shows of
    // the surface: a window smaller than the screen shows part of it.
    const SDL_Rect letterbox{left, top, mWidth * scale, mHeight * scale};
    const SDL_Rect shown{seen.x, seen.y, seen.w, seen.h};
    SDL_Rect place{0, 0, 0, 0};
    if (!SDL_IntersectRect(&letterbox, &shown, &place))
        place = SDL_Rect{0, 0, 0, 0};
    const int atX = left + mViewOffsetX * scale;
    const int atY = top + mViewOffsetY * scale;
    const ScreenRect all{0, 0, mWidth, mHeight};
    if (whole) {
        rects = &all;
        count = 1;
    }
    const bool locked = SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) == 0;
    if (whole) {
        // Black round the picture (the letterbox bars), and in the picture's
        // place too when the view is moved off it.
        const uint32_t black = SDL_MapRGB(surface->format, 0, 0, 0);
        if (mViewOffsetX != 0 || mViewOffsetY != 0 || place.w == 0 || place.h == 0) {
            SDL_FillRect(surface, nullptr, black);
        } else {
            const SDL_Rect bars[] = {{0, 0, surface->w, place.y},
                                     {0, place.y + place.h, surface->w, surface->h - place.y - place.h},
                                     {0, place.y, place.x, place.h},
                                     {place.x + place.w, place.y, surface->w - place.x - place.w, place.h}};
            for (const SDL_Rect& bar : bars)
                if (bar.w > 0 && bar.h > 0)
                    SDL_FillRect(surface, &bar, black);
        }
    }
    std::vector<SDL_Rect> out;
    out.reserve(count);
    uint64_t pixels = 0;
    uint8_t* bits = static_cast<uint8_t*>(surface->pixels);
    for (size_t i = 0; i < count && place.w > 0 && place.h > 0; ++i) {
        const ScreenRect& r = rects[i];
        if (surface->format->BytesPerPixel == 4)
            Convert<uint32_t>(mPixels.data(), mWidth, r, mColours.data(), bits, surface->pitch, scale, atX, atY, place);
        else
            Convert<uint16_t>(mPixels.data(), mWidth, r, mColours.data(), bits, surface->pitch, scale, atX, atY, place);
        pixels += static_cast<uint64_t>(r.w) * static_cast<uint64_t>(r.h);
        SDL_Rect o{atX + r.x * scale, atY + r.y * scale, r.w * scale, r.h * scale};
        SDL_Rect cut;
        if (SDL_IntersectRect(&o, &place, &cut))
            out.push_back(cut);
    }
    if (locked)
        SDL_UnlockSurface(surface);
    if (whole)
        SDL_UpdateWindowSurface(window);
    else if (!out.empty())
        SDL_UpdateWindowSurfaceRects(window, out.data(), static_cast<int>(out.size()));
    mShownSurface = surface;
    mShownW = surface->w;
    mShownH = surface->h;
    mShownOut = seen;
    NotePresented(pixels, whole);
}

// What a present leaves behind, whichever way it went to the display.
void Window::NotePresented(uint64_t pixels, bool whole)
{
    mShownOffsetX = mViewOffsetX;
    mShownOffsetY = mViewOffsetY;
    mWholePending = false;
    mLastPresentPixels = pixels;
    ++mPresents;
    NoteDisplayChanged();
    if (whole)
        ++mWholePresents;
}

void Window::PresentToRenderer(const ScreenRect* rects, size_t count, bool whole)
{
    if (UpdateColours(nullptr))
        whole = true;
    if (!whole && count == 0)
        return;
    const ScreenRect all{0, 0, mWidth, mHeight};
    if (whole) {
        rects = &all;
        count = 1;
    }
    // Each rectangle goes through the palette straight into the texture's
    // own memory: one pass over its pixels, no copy in between.
    uint64_t pixels = 0;
    for (size_t i = 0; i < count; ++i) {
        const SDL_Rect at{rects[i].x, rects[i].y, rects[i].w, rects[i].h};
        void* texels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(Texture(mTexture), &at, &texels, &pitch) != 0)
            return;
        const SDL_Rect into{0, 0, at.w, at.h};
        const ScreenRect local{0, 0, at.w, at.h};
        Convert<uint32_t>(mPixels.data() + static_cast<ptrdiff_t>(at.y) * mWidth + at.x, mWidth, local,
                          mColours.data(), static_cast<uint8_t*>(texels), pitch, 1, 0, 0, into);
        SDL_UnlockTexture(Texture(mTexture));
        pixels += static_cast<uint64_t>(at.w) * static_cast<uint64_t>(at.h);
    }
    SDL_SetRenderDrawColor(Renderer(mRenderer), 0, 0, 0, 255);
    SDL_RenderClear(Renderer(mRenderer));
    const SDL_Rect at{mViewOffsetX, mViewOffsetY, mWidth, mHeight};
    SDL_RenderCopy(Renderer(mRenderer), Texture(mTexture), nullptr, &at);
    SDL_RenderPresent(Renderer(mRenderer));
    NotePresented(pixels, whole);
}

bool Window::ReadPresentedFrame(std::vector<uint32_t>& rgb) const
{
    if (mSurfaceMode) {
        // The surface holds what was handed to the window system.
        SDL_Surface* surface = SDL_GetWindowSurface(Sdl(mWindow));
        if (!UsableSurface(surface) || surface != mShownSurface)
            return false;
        // Placed as the last present placed it.
        const ScreenRect out = mShownOut;
        int scale = 1, left = 0, top = 0;
        Placement(out, scale, left, top);
        const bool locked = SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) == 0;
        rgb.assign(static_cast<size_t>(mWidth) * mHeight, 0);
        const int bytes = surface->format->BytesPerPixel;
        for (int y = 0; y < mHeight; ++y) {
            const int oy = top + (y + mViewOffsetY) * scale;
            for (int x = 0; x < mWidth; ++x) {
                const int ox = left + (x + mViewOffsetX) * scale;
                if (ox < out.x || oy < out.y || ox >= out.x + out.w || oy >= out.y + out.h)
                    continue;
                const uint8_t* at = static_cast<const uint8_t*>(surface->pixels) +
                                    static_cast<ptrdiff_t>(oy) * surface->pitch + static_cast<ptrdiff_t>(ox) * bytes;
                uint32_t value = 0;
                if (bytes == 4) {
                    std::memcpy(&value, at, 4);
                } else {
                    uint16_t v16 = 0;
                    std::memcpy(&v16, at, 2);
                    value = v16;
                }
                uint8_t red = 0, green = 0, blue = 0;
                SDL_GetRGB(value, surface->format, &red, &green, &blue);
                rgb[static_cast<size_t>(y) * mWidth + x] =
                    (uint32_t{red} << 16) | (uint32_t{green} << 8) | uint32_t{blue};
            }
        }
        if (locked)
            SDL_UnlockSurface(surface);
        return true;
    }
    if (!mRenderer)
        return false;
    int outW = 0, outH = 0;
    if (SDL_GetRendererOutputSize(Renderer(mRenderer), &outW, &outH) != 0 || outW <= 0 || outH <= 0)
        return false;
    // The screen is letterboxed at a whole scale inside the output.
    const int scale = std::max(1, std::min(outW / mWidth, outH / mHeight));
    std::vector<uint32_t> out(static_cast<size_t>(outW) * outH);
    SDL_Rect all{0, 0, outW, outH};
    SDL_Renderer* r = Renderer(mRenderer);
    // Read the whole output, not the logical viewport.
    int logicalW = 0, logicalH = 0;
    SDL_RenderGetLogicalSize(r, &logicalW, &logicalH);
    SDL_RenderSetLogicalSize(r, 0, 0);
    SDL_RenderSetViewport(r, nullptr);
    SDL_RenderSetScale(r, 1.0f, 1.0f);
    const int read = SDL_RenderReadPixels(r, &all, SDL_PIXELFORMAT_ARGB8888, out.data(), outW * 4);
    SDL_RenderSetLogicalSize(r, logicalW, logicalH);
    if (read != 0)
        return false;
    const int left = (outW - mWidth * scale) / 2;
    const int top = (outH - mHeight * scale) / 2;
    rgb.assign(static_cast<size_t>(mWidth) * mHeight, 0);
    for (int y = 0; y < mHeight; ++y) {
        const int oy = top + y * scale + mViewOffsetY * scale;
        for (int x = 0; x < mWidth; ++x) {
            const int ox = left + x * scale + mViewOffsetX * scale;
            if (ox < 0 || oy < 0 || ox >= outW || oy >= outH)
                continue;
            rgb[static_cast<size_t>(y) * mWidth + x] = out[static_cast<size_t>(oy) * outW + ox] & 0x00FFFFFFu;
        }
    }
    return true;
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
    if (mSurfaceMode) {
        // The renderer's logical size maps positions on its own; the surface
        // shows the screen scaled and letterboxed by Placement, in the part
        // of the surface the last present drew in.
        ScreenRect out = mShownOut;
        if (!mShownSurface) {
            int w = 0, h = 0;
            SDL_GetWindowSize(Sdl(mWindow), &w, &h);
            out = OutputRect(w, h);
        }
        int scale = 1, left = 0, top = 0;
        Placement(out, scale, left, top);
        const auto down = [scale](int v) { return v >= 0 ? v / scale : -((-v + scale - 1) / scale); };
        sx = down(wx - left - mShownOffsetX * scale);
        sy = down(wy - top - mShownOffsetY * scale);
    }
    return sx >= 0 && sy >= 0 && sx < mWidth && sy < mHeight;
}

} // namespace platform
