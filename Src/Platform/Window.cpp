#include "Platform/Window.h"

#include "Platform/Cursor.h"

#include <SDL.h>

#include <algorithm>
#include <string>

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
    DisplayPalette().SetEntries(first, count, entries);
}

const std::array<PaletteEntry, 256>& Window::Palette() const { return DisplayPalette().Entries(); }

void Window::Present()
{
    if (!mRenderer || !mTexture)
        return;
    uint32_t lut[256];
    const auto& palette = DisplayPalette().Entries();
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry& p = palette[static_cast<size_t>(i)];
        lut[i] = 0xFF000000u | (uint32_t{p.red} << 16) | (uint32_t{p.green} << 8) | p.blue;
    }
    // The frame goes through the palette straight into the texture's own
    // memory: one pass over the pixels, no copy in between.
    void* texels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(Texture(mTexture), nullptr, &texels, &pitch) != 0)
        return;
    const uint8_t* src = mPixels.data();
    for (int y = 0; y < mHeight; ++y, src += mWidth) {
        uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(texels) + static_cast<ptrdiff_t>(y) * pitch);
        int x = 0;
        for (; x + 4 <= mWidth; x += 4) {
            row[x] = lut[src[x]];
            row[x + 1] = lut[src[x + 1]];
            row[x + 2] = lut[src[x + 2]];
            row[x + 3] = lut[src[x + 3]];
        }
        for (; x < mWidth; ++x)
            row[x] = lut[src[x]];
    }
    SDL_UnlockTexture(Texture(mTexture));
    SDL_SetRenderDrawColor(Renderer(mRenderer), 0, 0, 0, 255);
    SDL_RenderClear(Renderer(mRenderer));
    const SDL_Rect at{mViewOffsetX, mViewOffsetY, mWidth, mHeight};
    SDL_RenderCopy(Renderer(mRenderer), Texture(mTexture), nullptr, &at);
    SDL_RenderPresent(Renderer(mRenderer));
    ++mPresents;
}

bool Window::ReadPresentedFrame(std::vector<uint32_t>& rgb) const
{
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
    sx = wx;
    sy = wy;
    return wx >= 0 && wy >= 0 && wx < mWidth && wy < mHeight;
}

} // namespace platform
