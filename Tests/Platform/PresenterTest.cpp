// SPDX-License-Identifier: GPL-3.0-or-later
// The surface presenter on its own, told where the window is as the X
// server would tell it: the area filter's rounding when the screen is
// scaled down, the part of a full-screen window that lies on the display,
// and the whole repaint when that part changes.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Platform/PaletteDevice.h"
#include "Platform/PresenterSurface.h"

namespace {

using namespace platform;

constexpr int kW = 640, kH = 480;

uint32_t EntryColour(int i)
{
    const PaletteEntry& p = DisplayPalette().Entries()[static_cast<size_t>(i)];
    return (uint32_t{p.red} << 16) | (uint32_t{p.green} << 8) | p.blue;
}

// A screen whose every pixel tells where it is, in the static colours.
void DrawPositionPattern(std::vector<uint8_t>& screen)
{
    static const uint8_t kStatic[] = {7, 249, 255, 8, 250, 251, 252, 253};
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            screen[static_cast<size_t>(y) * kW + x] = kStatic[(x * 3 + y * 5 + x / 7) % 8];
}

// Where the picture should be on the surface: at a whole scale from
// (left, top).
struct Picture {
    int left;
    int top;
    int scale;
};

// A surface presenter for a 640 x 480 screen on a window of its own, with
// the display's palette as at the start.
class SurfacePresenting : public ::testing::Test {
protected:
    void SetUp() override
    {
        DisplayPalette() = PaletteDevice();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        videoUp = true;
        // The window system's surface itself, not one SDL puts on a texture.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    void TearDown() override
    {
        presenter.reset();
        if (window)
            SDL_DestroyWindow(window);
        SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
        if (videoUp)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        DisplayPalette() = PaletteDevice();
    }

    void Open(int w, int h)
    {
        window = SDL_CreateWindow("Test", 0, 0, w, h, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        std::string why;
        presenter = SurfacePresenter::Open(window, kW, kH, why);
        ASSERT_NE(presenter, nullptr) << why;
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        ASSERT_EQ(surface->w, w);
        ASSERT_EQ(surface->h, h);
        ASSERT_EQ(surface->format->BytesPerPixel, 4);
    }
    // Presents one rectangle; whether the presenter repainted everything.
    bool Present(const ScreenRect& r, bool whole, uint64_t& pixels)
    {
        EXPECT_TRUE(presenter->Present(ScreenImage{screen.data(), 0, 0}, &r, 1, whole, pixels));
        return whole;
    }
    void PresentAll()
    {
        uint64_t pixels = 0;
        Present(ScreenRect{0, 0, kW, kH}, true, pixels);
    }
    // What the surface holds at (x, y), as 0x00RRGGBB.
    uint32_t At(int x, int y) const
    {
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        uint32_t v = 0;
        std::memcpy(&v, static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch + x * 4, 4);
        uint8_t red = 0, green = 0, blue = 0;
        SDL_GetRGB(v, surface->format, &red, &green, &blue);
        return (uint32_t{red} << 16) | (uint32_t{green} << 8) | blue;
    }

    // The number of surface pixels that are not the screen at that place, or
    // not black outside it (the first few are reported).
    int WrongPixels(int w, int h, const Picture& p) const
    {
        int wrong = 0;
        for (int oy = 0; oy < h; ++oy)
            for (int ox = 0; ox < w; ++ox) {
                const int sx = ox - p.left >= 0 ? (ox - p.left) / p.scale : -1;
                const int sy = oy - p.top >= 0 ? (oy - p.top) / p.scale : -1;
                const bool inside = sx >= 0 && sy >= 0 && sx < kW && sy < kH;
                const uint32_t want = inside ? EntryColour(screen[static_cast<size_t>(sy) * kW + sx]) : 0;
                const uint32_t got = At(ox, oy);
                if (got != want && wrong++ < 3)
                    ADD_FAILURE() << "output pixel " << ox << "," << oy << ": " << std::hex << got << ", not " << want;
            }
        return wrong;
    }

    bool videoUp = false;
    SDL_Window* window = nullptr;
    std::unique_ptr<SurfacePresenter> presenter;
    std::vector<uint8_t> screen = std::vector<uint8_t>(static_cast<size_t>(kW) * kH, 0);
};

// Scaled to half, each output pixel is the mean of two by two screen
// pixels: in quarters, rounded to the nearest, a half up. A rounding down
// or up everywhere, or a half rounded down, each gets one of these wrong.
TEST_F(SurfacePresenting, ScaledDownAPixelIsItsAreasMeanRoundedToTheNearestAHalfUp)
{
    struct Block {
        const char* name;
        PaletteEntry four[4];
        uint32_t want;
    };
    const Block blocks[] = {
        {"a quarter, a half, three quarters above 100",
         {{100, 100, 100, 0}, {100, 100, 101, 0}, {100, 101, 101, 0}, {101, 101, 101, 0}},
         0x646565},
        {"a half below the top, a quarter, three quarters",
         {{254, 0, 0, 0}, {255, 1, 0, 0}, {254, 0, 0, 0}, {255, 0, 3, 0}},
         0xFF0001},
        {"three quarters, a half, a quarter of 255",
         {{255, 255, 255, 0}, {255, 255, 0, 0}, {255, 0, 0, 0}, {0, 0, 0, 0}},
         0xBF8040},
        {"all alike", {{10, 20, 30, 0}, {10, 20, 30, 0}, {10, 20, 30, 0}, {10, 20, 30, 0}}, 0x0A141E},
    };
    constexpr int kFirstEntry = 40;
    std::vector<PaletteEntry> entries;
    for (const Block& b : blocks)
        entries.insert(entries.end(), std::begin(b.four), std::end(b.four));
    DisplayPalette().SetEntries(kFirstEntry, static_cast<int>(entries.size()), entries.data());
    ASSERT_NO_FATAL_FAILURE(Open(kW / 2, kH / 2));
    // Block k's four pixels at screen (2 * 17k, 2 * 11k), shown at
    // (17k, 11k).
    for (size_t k = 0; k < std::size(blocks); ++k) {
        const int x = 2 * 17 * static_cast<int>(k), y = 2 * 11 * static_cast<int>(k);
        const int index = kFirstEntry + 4 * static_cast<int>(k);
        for (int i = 0; i < 4; ++i)
            screen[static_cast<size_t>(y + i / 2) * kW + x + i % 2] = static_cast<uint8_t>(index + i);
    }
    PresentAll();
    for (size_t k = 0; k < std::size(blocks); ++k) {
        SCOPED_TRACE(blocks[k].name);
        EXPECT_EQ(At(17 * static_cast<int>(k), 11 * static_cast<int>(k)), blocks[k].want)
            << std::hex << At(17 * static_cast<int>(k), 11 * static_cast<int>(k));
    }
}

// Where the shares are uneven: three screen pixels into two, each output
// pixel two thirds of one and a third of the next (the blue channel here
// is the index).
TEST(BoxFilter, UnevenSharesAreRoundedToTheNearest)
{
    struct Row {
        uint8_t pixels[3];
        uint32_t want[2];
    };
    const Row rows[] = {
        {{0, 1, 0}, {0, 0}}, // a third each
        {{1, 0, 1}, {1, 1}}, // two thirds each
        {{2, 1, 2}, {2, 2}}, // five thirds
        {{3, 0, 0}, {2, 0}}, // exact
    };
    uint32_t rgb[256];
    for (uint32_t i = 0; i < 256; ++i)
        rgb[i] = i;
    BoxFilter filter;
    filter.Make(3, 1, 2, 1);
    for (const Row& r : rows) {
        const ScreenImage image{r.pixels, 0, 0};
        for (int px = 0; px < 2; ++px)
            EXPECT_EQ(filter.Sample(image, rgb, px, 0), r.want[px])
                << int(r.pixels[0]) << "," << int(r.pixels[1]) << "," << int(r.pixels[2]) << ", output " << px;
    }
}

// Where the X server says the window is on the display.
WindowArea Placed(int w, int h, int rootX, int rootY, int rootW, int rootH, bool fullScreen)
{
    WindowArea area;
    area.placeKnown = true;
    area.place = XWindowPlace{w, h, rootX, rootY, rootW, rootH};
    area.fullScreen = fullScreen;
    return area;
}

// A full-screen window left larger than the display (no window manager
// made it cover the display) hangs off its edges: the picture is centred
// in the part on the display, the rest stays black, and the mouse maps
// through the same place. A window that is not full screen is shown whole
// wherever it is.
TEST_F(SurfacePresenting, FullScreenThePictureIsPlacedInThePartOfTheWindowOnTheDisplay)
{
    struct Case {
        const char* name;
        int w;
        int h;
        WindowArea area;
        Picture picture;
    };
    const Case cases[] = {
        // Seen: from (100, 50), 800 x 600.
        {"full screen, off the display's top left", 1000, 800, Placed(1000, 800, -100, -50, 800, 600, true),
         {180, 110, 1}},
        // Seen: (0, 0) to (980, 760).
        {"full screen, off the display's bottom right", 1000, 800, Placed(1000, 800, 300, 200, 1280, 960, true),
         {170, 140, 1}},
        // Seen: from (100, 20), 1400 x 1000: twice the screen fits.
        {"full screen at twice the screen", 1600, 1100, Placed(1600, 1100, -100, -20, 1400, 1000, true),
         {160, 40, 2}},
        {"a window off the display's top left", 1000, 800, Placed(1000, 800, -100, -50, 800, 600, false),
         {180, 160, 1}},
    };
    DrawPositionPattern(screen);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Open(c.w, c.h));
        presenter->WindowChanged(c.area);
        PresentAll();
        EXPECT_EQ(WrongPixels(c.w, c.h, c.picture), 0);
        const Picture& p = c.picture;
        int sx = -1, sy = -1;
        presenter->ToScreen(p.left, p.top, 0, 0, sx, sy);
        EXPECT_EQ(sx, 0);
        EXPECT_EQ(sy, 0);
        presenter->ToScreen(p.left + kW * p.scale - 1, p.top + kH * p.scale - 1, 0, 0, sx, sy);
        EXPECT_EQ(sx, kW - 1);
        EXPECT_EQ(sy, kH - 1);
        presenter.reset();
        SDL_DestroyWindow(window);
        window = nullptr;
    }
}

// After the part of the window seen changes, a present of one small
// rectangle repaints everything: the picture moved to its new place and
// the old one gone. While the part stays the same, only the rectangle is
// presented.
TEST_F(SurfacePresenting, AChangedVisiblePartRepaintsEverything)
{
    struct Step {
        const char* name;
        WindowArea area;
        bool whole;
        Picture picture;
    };
    const Step steps[] = {
        {"the same part again", WindowArea{}, false, {180, 160, 1}},
        {"full screen off the display's top left", Placed(1000, 800, -100, -50, 800, 600, true), true,
         {180, 110, 1}},
        {"the same part again", Placed(1000, 800, -100, -50, 800, 600, true), false, {180, 110, 1}},
        {"a window narrower than its surface", Placed(900, 800, 0, 0, 1280, 1024, false), true, {130, 160, 1}},
        {"all of the surface again", WindowArea{}, true, {180, 160, 1}},
    };
    ASSERT_NO_FATAL_FAILURE(Open(1000, 800));
    std::fill(screen.begin(), screen.end(), uint8_t{7});
    PresentAll();
    const ScreenRect small{8, 8, 4, 4};
    uint8_t colour = 249;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const uint8_t before = screen[0];
        std::fill(screen.begin(), screen.end(), colour);
        presenter->WindowChanged(s.area);
        uint64_t pixels = 0;
        EXPECT_EQ(Present(small, false, pixels), s.whole);
        EXPECT_EQ(pixels, s.whole ? uint64_t{kW} * kH : uint64_t{16});
        const Picture& p = s.picture;
        if (s.whole) {
            EXPECT_EQ(WrongPixels(1000, 800, p), 0);
        } else {
            EXPECT_EQ(At(p.left + 9, p.top + 9), EntryColour(colour)) << "the rectangle";
            EXPECT_EQ(At(p.left + 300, p.top + 200), EntryColour(before)) << "outside it";
        }
        colour = colour == 249 ? 250 : 249;
    }
}

} // namespace
