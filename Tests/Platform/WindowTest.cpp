#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/EventLoop.h"
#include "Platform/PaletteDevice.h"
#include "Platform/Window.h"

namespace {

using namespace platform;

TEST(Window, OpensOnTheDummyDriverWithA640By480Screen)
{
    ClearEvents();
    Window w;
    ASSERT_TRUE(w.Create("Test"));
    EXPECT_EQ(Window::Main(), &w);
    EXPECT_EQ(w.Width(), 640);
    EXPECT_EQ(w.Height(), 480);
    EXPECT_GE(w.WindowScale(), 1);
    EXPECT_GT(DesktopColorDepth(), 8);

    w.Pixels()[0] = 7;
    w.Present();

    // Showing asks for one paint, however often it is invalidated.
    w.Show();
    w.Invalidate();
    Event e;
    ASSERT_TRUE(TakeEventOfKind(EventKind::Paint, e));
    EXPECT_FALSE(HasEventOfKind(EventKind::Paint));

    EXPECT_EQ(w.SetFullScreen(true), 0);
    EXPECT_TRUE(w.IsFullScreen());
    EXPECT_EQ(w.SetFullScreen(false), 0);
    EXPECT_FALSE(w.IsFullScreen());

    int x = 0, y = 0;
    EXPECT_TRUE(w.ToScreen(639, 479, x, y));
    EXPECT_FALSE(w.ToScreen(-1, 10, x, y));
    EXPECT_FALSE(w.ToScreen(640, 10, x, y));

    w.Destroy();
    EXPECT_EQ(Window::Main(), nullptr);
    ClearEvents();
}

// Ranges that reach past either end of the program's entries are cut to
// them: the static colours stay whatever is set, nothing is written
// outside the 256 entries, and the frame shows the colours that remain.
TEST(Window, PaletteRangesAreClippedToTheProgramsEntries)
{
    ClearEvents();
    Window w;
    ASSERT_TRUE(w.Create("Test"));
    DisplayPalette() = PaletteDevice();
    std::vector<PaletteEntry> green(300, PaletteEntry{0, 200, 0, 0});

    w.SetPalette(-5, 20, green.data()); // -5..14: only 10..14 are the program's
    w.SetPalette(240, 300, green.data()); // 240..539: only 240..245
    const auto& p = w.Palette();
    for (int i = 0; i < 256; ++i) {
        const bool program = (i >= 10 && i <= 14) || (i >= 240 && i <= 245);
        const PaletteEntry want = program ? PaletteEntry{0, 200, 0, 0} : IsStaticEntry(i) ? StaticColorAt(i) : PaletteEntry{};
        EXPECT_EQ(p[static_cast<size_t>(i)].red, want.red) << "entry " << i;
        EXPECT_EQ(p[static_cast<size_t>(i)].green, want.green) << "entry " << i;
        EXPECT_EQ(p[static_cast<size_t>(i)].blue, want.blue) << "entry " << i;
    }
    EXPECT_EQ(StaticColorAt(7).red, 192);
    EXPECT_EQ(StaticColorAt(255).blue, 255);
    w.SetPalette(250, 3, nullptr); // nothing at all

    // What is presented is the frame through those entries.
    w.Pixels()[0] = 7;
    w.Pixels()[1] = 12;
    w.Pixels()[2] = 255;
    w.Pixels()[640] = 20; // unset program entry: black
    w.Present();
    std::vector<uint32_t> shown;
    ASSERT_TRUE(w.ReadPresentedFrame(shown));
    ASSERT_EQ(shown.size(), 640u * 480u);
    EXPECT_EQ(shown[0], 0xC0C0C0u);
    EXPECT_EQ(shown[1], 0x00C800u);
    EXPECT_EQ(shown[2], 0xFFFFFFu);
    EXPECT_EQ(shown[640], 0x000000u);

    // Only the realised palette animates the device.
    int owner = 0, other = 0;
    PaletteEntry blue{0, 0, 255, 0};
    DisplayPalette().Realize(&owner, std::vector<PaletteEntry>(256).data());
    EXPECT_FALSE(DisplayPalette().Animate(&other, 12, 1, &blue));
    EXPECT_TRUE(DisplayPalette().Animate(&owner, 12, 1, &blue));
    EXPECT_EQ(w.Palette()[12].blue, 255);
    DisplayPalette().Forget(&owner);
    EXPECT_FALSE(DisplayPalette().Animate(&owner, 12, 1, &blue));
    DisplayPalette() = PaletteDevice();
    w.Destroy();
    ClearEvents();
}

// The colour the display shows for a screen pixel, as 0x00RRGGBB.
uint32_t Shown(const Window& w, int x, int y)
{
    std::vector<uint32_t> frame;
    EXPECT_TRUE(w.ReadPresentedFrame(frame));
    return frame.empty() ? 0xDEADBEEFu : frame[static_cast<size_t>(y) * 640 + x];
}

// Presenting rectangles converts just those; what changed outside them
// stays off the display until it is presented. Whatever makes the old
// picture wrong everywhere (a palette change, a moved view, the window
// system losing the picture, a rectangle covering the screen) repaints the
// whole window instead.
TEST(Window, PresentsOnlyTheRectanglesAskedForUnlessTheWholePictureChanged)
{
    ClearEvents();
    DisplayPalette() = PaletteDevice();
    Window w;
    ASSERT_TRUE(w.Create("Test"));
    EXPECT_TRUE(w.PresentsThroughSurface());
    w.Present();
    const uint64_t wholeAtStart = w.WholePresentCount();
    EXPECT_EQ(w.LastPresentPixels(), 640u * 480u);
    EXPECT_EQ(Shown(w, 10, 10), 0x000000u);

    w.Pixels()[10 * 640 + 10] = 7;   // inside the rectangle below
    w.Pixels()[300 * 640 + 500] = 7; // outside it
    const ScreenRect one{8, 8, 4, 4};
    w.PresentRects(&one, 1);
    EXPECT_EQ(w.LastPresentPixels(), 16u);
    EXPECT_EQ(w.WholePresentCount(), wholeAtStart);
    EXPECT_EQ(Shown(w, 10, 10), 0xC0C0C0u);
    EXPECT_EQ(Shown(w, 500, 300), 0x000000u) << "only the rectangle was presented";

    // Rectangles are cut to the screen; nothing left presents nothing.
    const uint64_t presents = w.PresentCount();
    const ScreenRect off[] = {{-20, -20, 10, 10}, {640, 0, 5, 5}, {5, 5, 0, 9}};
    w.PresentRects(off, 3);
    EXPECT_EQ(w.PresentCount(), presents);
    const ScreenRect edge{630, 470, 50, 50};
    w.PresentRects(&edge, 1);
    EXPECT_EQ(w.LastPresentPixels(), 100u);

    struct Case {
        const char* name;
        void (*change)(Window&);
    } cases[] = {
        {"a palette change", [](Window& win) {
             const PaletteEntry red{255, 0, 0, 0};
             win.SetPalette(40, 1, &red);
         }},
        {"a moved view", [](Window& win) { win.SetViewOffset(3, 0); }},
        {"the view put back", [](Window& win) { win.SetViewOffset(0, 0); }},
        {"a lost picture", [](Window& win) { win.Exposed(); }},
        {"a rectangle covering the screen", [](Window&) {}},
        {"full screen", [](Window& win) { win.SetFullScreen(true); }},
        {"back to the window", [](Window& win) { win.SetFullScreen(false); }},
    };
    int value = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.Pixels()[300 * 640 + 500] = static_cast<uint8_t>(value++);
        const uint64_t whole = w.WholePresentCount();
        c.change(w); // moving the view presents at once
        const bool all = std::string(c.name) == "a rectangle covering the screen";
        const ScreenRect r = all ? ScreenRect{-5, -5, 700, 500} : one;
        w.PresentRects(&r, 1);
        EXPECT_EQ(w.WholePresentCount(), whole + 1);
        const PaletteEntry& want = DisplayPalette().Entries()[static_cast<size_t>(value - 1)];
        EXPECT_EQ(Shown(w, 500, 300), (uint32_t{want.red} << 16) | (uint32_t{want.green} << 8) | want.blue);
        // And the next small present is small again.
        w.PresentRects(&one, 1);
        EXPECT_EQ(w.LastPresentPixels(), 16u);
    }
    DisplayPalette() = PaletteDevice();
    w.Destroy();
    ClearEvents();
}

// The surface holds the screen scaled by the whole factor that fits and
// letterboxed in the middle; a rectangle lands as whole blocks of pixels
// there, and mouse positions map back through the same placement.
TEST(Window, TheSurfaceShowsTheScreenScaledAndLetterboxed)
{
    ClearEvents();
    DisplayPalette() = PaletteDevice();
    Window w;
    ASSERT_TRUE(w.Create("Test"));
    ASSERT_TRUE(w.PresentsThroughSurface());
    SDL_Window* sdl = SDL_GetWindowFromID(w.SdlWindowId());
    ASSERT_NE(sdl, nullptr);
    // Twice the screen, and 40 pixels more each way: bars of 20.
    SDL_SetWindowSize(sdl, 1320, 1000);
    PumpEvents();
    w.Present();
    w.Pixels()[100 * 640 + 200] = 249; // static red
    w.Pixels()[100 * 640 + 201] = 7;  // static grey
    const ScreenRect r{200, 100, 2, 1};
    w.PresentRects(&r, 1);
    SDL_Surface* surface = SDL_GetWindowSurface(sdl);
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(surface->w, 1320);
    auto at = [&](int x, int y) {
        uint32_t v = 0;
        std::memcpy(&v, static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch + x * 4, 4);
        uint8_t red = 0, green = 0, blue = 0;
        SDL_GetRGB(v, surface->format, &red, &green, &blue);
        return (uint32_t{red} << 16) | (uint32_t{green} << 8) | blue;
    };
    ASSERT_EQ(surface->format->BytesPerPixel, 4);
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            EXPECT_EQ(at(20 + 400 + dx, 20 + 200 + dy), 0xFF0000u) << dx << "," << dy;
            EXPECT_EQ(at(20 + 402 + dx, 20 + 200 + dy), 0xC0C0C0u) << dx << "," << dy;
        }
    EXPECT_EQ(at(20 + 404, 20 + 200), 0x000000u);
    EXPECT_EQ(at(20 + 400, 20 + 202), 0x000000u);
    EXPECT_EQ(Shown(w, 200, 100), 0xFF0000u);

    int x = 0, y = 0;
    EXPECT_TRUE(w.ToScreen(20, 20, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_TRUE(w.ToScreen(20 + 401, 20 + 201, x, y));
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 100);
    EXPECT_TRUE(w.ToScreen(1299, 979, x, y));
    EXPECT_EQ(x, 639);
    EXPECT_EQ(y, 479);
    EXPECT_FALSE(w.ToScreen(19, 500, x, y)) << "in the left bar";
    EXPECT_FALSE(w.ToScreen(600, 980, x, y)) << "in the bottom bar";

    // A view moved by a few pixels stays inside the picture's place: the
    // bars stay black.
    w.SetViewOffset(-3, 0);
    EXPECT_EQ(at(19, 500), 0x000000u);
    EXPECT_EQ(at(20 + 394, 20 + 200), 0xFF0000u);
    w.SetViewOffset(0, 0);
    w.Destroy();
    DisplayPalette() = PaletteDevice();
    ClearEvents();
}

} // namespace
