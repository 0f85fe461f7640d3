#pragma once
// The program's one window. The engine composes a 640 x 480 screen of 8-bit
// palette indexes; the window shows it through a texture, full screen
// (letterboxed at that logical size) or as a window scaled by the largest
// whole factor that fits the desktop.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/PaletteDevice.h"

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
    // The whole factor the window is scaled by when not full screen.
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

    // Shows the screen as it is now, through the palette device.
    void Present();
    // How often Present has put a frame on the display.
    uint64_t PresentCount() const { return mPresents; }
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

    // A mouse position as SDL reports it (already mapped by the renderer's
    // logical size) in screen coordinates; false when it lies outside the
    // screen, in the letterbox bars around it.
    bool ToScreen(int wx, int wy, int& sx, int& sy) const;

    uint32_t SdlWindowId() const { return mWindowId; }

private:
    int ScaleThatFits() const;
    void ApplyWindowSize();

    void* mWindow = nullptr;   // SDL_Window
    void* mRenderer = nullptr; // SDL_Renderer
    void* mTexture = nullptr;  // SDL_Texture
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
    std::vector<uint8_t> mPixels;
};

} // namespace platform
