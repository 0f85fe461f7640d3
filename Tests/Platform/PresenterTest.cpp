// SPDX-License-Identifier: GPL-3.0-or-later
// The surface presenter on its own, told where the window is as the X
// server would tell it: the area filter's rounding when the screen is
// scaled down, the part of a full-screen window that lies on the display,
// and the whole repaint when that part changes; and the palette
// conversion at a whole scale against a plain one, output pixel by output
// pixel.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Platform/PaletteDevice.h"
#include "Platform/PresenterConvert.h"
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

// What the conversion must write: each output pixel inside the
// rectangle's blocks and `into` the colour of the screen pixel under it,
// nothing else.
template <class Pixel>
void ConvertPlainly(const uint8_t* screen, int screenPitch, const ScreenRect& r, const uint32_t* colours,
                    uint8_t* out, int outPitch, int scale, int left, int top, const SDL_Rect& into)
{
    for (int oy = std::max(into.y, top + r.y * scale); oy < std::min(into.y + into.h, top + (r.y + r.h) * scale);
         ++oy)
        for (int ox = std::max(into.x, left + r.x * scale);
             ox < std::min(into.x + into.w, left + (r.x + r.w) * scale); ++ox) {
            const Pixel v = static_cast<Pixel>(colours[screen[(oy - top) / scale * screenPitch + (ox - left) / scale]]);
            std::memcpy(out + oy * outPitch + ox * static_cast<int>(sizeof(Pixel)), &v, sizeof v);
        }
}

// Random screens, colours and rectangles at each scale, with the picture's
// corner at odd places (a letterbox), `into` cutting through blocks and
// rectangles one to a dozen pixels wide (the ends a wide store leaves
// over): every output byte as the plain conversion has it, the bytes
// outside the rectangle untouched.
template <class Pixel>
void CheckConversion(uint32_t seed)
{
    struct Case {
        const char* name;
        int scale;
        int left;
        int top;
        bool cut; // `into` smaller than the picture, at odd places
    };
    const Case cases[] = {
        {"x1", 1, 0, 0, false},          {"x1 letterboxed", 1, 31, 7, false},
        {"x1 cut", 1, 5, 3, true},       {"x2", 2, 0, 0, false},
        {"x2 letterboxed, odd", 2, 13, 5, false}, {"x2 cut inside blocks", 2, 6, 2, true},
        {"x3", 3, 0, 0, false},          {"x3 letterboxed", 3, 7, 11, false},
        {"x3 cut inside blocks", 3, 4, 9, true}, {"x5 cut", 5, 3, 1, true},
    };
    constexpr int kSw = 61, kSh = 23; // a small screen: every case many times
    std::mt19937 random(seed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int outW = c.left + kSw * c.scale + 9, outH = c.top + kSh * c.scale + 4;
        const int pitch = outW * static_cast<int>(sizeof(Pixel)) + 12;
        SDL_Rect into{c.left, c.top, kSw * c.scale, kSh * c.scale};
        for (int round = 0; round < 200; ++round) {
            std::vector<uint8_t> screen(static_cast<size_t>(kSw) * kSh);
            for (uint8_t& b : screen)
                b = static_cast<uint8_t>(random());
            uint32_t colours[256];
            for (uint32_t& v : colours)
                v = static_cast<uint32_t>(random());
            ScreenRect r;
            r.w = 1 + static_cast<int>(random() % (round % 3 == 0 ? kSw : 12));
            r.h = 1 + static_cast<int>(random() % 5);
            r.x = static_cast<int>(random() % static_cast<uint32_t>(kSw - r.w + 1));
            r.y = static_cast<int>(random() % static_cast<uint32_t>(kSh - r.h + 1));
            if (c.cut) {
                const int a = static_cast<int>(random() % static_cast<uint32_t>(2 * c.scale + 3));
                const int b = static_cast<int>(random() % static_cast<uint32_t>(2 * c.scale + 3));
                into = SDL_Rect{c.left + r.x * c.scale + a - c.scale, c.top + r.y * c.scale + b % 3,
                                r.w * c.scale - a - b + c.scale, r.h * c.scale - b % 3};
                into.x = std::max(into.x, 0);
                into.y = std::max(into.y, 0);
                into.w = std::min(into.w, outW - into.x);
                into.h = std::min(into.h, outH - into.y);
            }
            std::vector<uint8_t> got(static_cast<size_t>(pitch) * outH), want;
            for (uint8_t& b : got)
                b = static_cast<uint8_t>(random());
            want = got;
            Convert<Pixel>(screen.data(), kSw, r, colours, got.data(), pitch, c.scale, c.left, c.top, into);
            ConvertPlainly<Pixel>(screen.data(), kSw, r, colours, want.data(), pitch, c.scale, c.left, c.top, into);
            if (got != want) {
                const size_t at = static_cast<size_t>(std::mismatch(got.begin(), got.end(), want.begin()).first -
                                                      got.begin());
                FAIL() << "round " << round << ", rectangle " << r.x << "," << r.y << " " << r.w << "x" << r.h
                       << ", into " << into.x << "," << into.y << " " << into.w << "x" << into.h << ": byte "
                       << at % static_cast<size_t>(pitch) << " of output row " << at / static_cast<size_t>(pitch)
                       << " differs";
            }
        }
    }
}

TEST(Conversion, EveryScaleWritesWhatThePlainConversionWrites)
{
    CheckConversion<uint32_t>(1);
    CheckConversion<uint16_t>(2);
}

// A window at x1, x2 and x3 and letterboxed at odd places: a whole present
// and then rounds of random rectangles, some drawn anew, some with a few
// pixels changed and some the same, presented together, with the palette
// changed between some: the surface is the screen at its scale after each,
// every pixel, and black round it.
TEST_F(SurfacePresenting, EveryPresentedPixelIsTheScreensAtEachScale)
{
    struct Case {
        const char* name;
        int w;
        int h;
        Picture picture;
    };
    const Case cases[] = {
        {"x1", kW, kH, {0, 0, 1}},
        {"x1 letterboxed", 703, 511, {31, 15, 1}},
        {"x2", 2 * kW, 2 * kH, {0, 0, 2}},
        {"x2 letterboxed at odd places", 2 * kW + 3, 2 * kH + 7, {1, 3, 2}},
        {"x3", 3 * kW, 3 * kH, {0, 0, 3}},
    };
    std::mt19937 random(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Open(c.w, c.h));
        for (uint8_t& b : screen)
            b = static_cast<uint8_t>(random());
        PresentAll();
        EXPECT_EQ(WrongPixels(c.w, c.h, c.picture), 0);
        for (int round = 0; round < 6; ++round) {
            std::vector<ScreenRect> rects;
            uint64_t want = 0;
            for (int i = 0; i < 40; ++i) {
                ScreenRect r;
                r.w = 1 + static_cast<int>(random() % (i == 0 ? kW : 60));
                r.h = 1 + static_cast<int>(random() % (i == 0 ? kH : 40));
                r.x = static_cast<int>(random() % static_cast<uint32_t>(kW - r.w + 1));
                r.y = static_cast<int>(random() % static_cast<uint32_t>(kH - r.h + 1));
                const auto draw = [&](int x, int y) {
                    screen[static_cast<size_t>(y) * kW + x] = static_cast<uint8_t>(random());
                };
                switch (i % 3) {
                case 0: // drawn anew
                    for (int y = r.y; y < r.y + r.h; ++y)
                        for (int x = r.x; x < r.x + r.w; ++x)
                            draw(x, y);
                    break;
                case 1: // a few pixels
                    for (int k = 0; k < 5; ++k)
                        draw(r.x + static_cast<int>(random() % static_cast<uint32_t>(r.w)),
                             r.y + static_cast<int>(random() % static_cast<uint32_t>(r.h)));
                    break;
                default: break; // the same
                }
                rects.push_back(r);
                want += static_cast<uint64_t>(r.w) * static_cast<uint64_t>(r.h);
            }
            const bool newColours = round == 3;
            if (newColours) {
                std::vector<PaletteEntry> entries(246);
                for (PaletteEntry& e : entries)
                    e = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                         static_cast<uint8_t>(random()), 0};
                DisplayPalette().SetEntries(10, static_cast<int>(entries.size()), entries.data());
            }
            bool whole = false;
            uint64_t pixels = 0;
            ASSERT_TRUE(presenter->Present(ScreenImage{screen.data(), 0, 0}, rects.data(), rects.size(), whole,
                                           pixels));
            EXPECT_EQ(whole, newColours) << "round " << round;
            EXPECT_EQ(pixels, newColours ? uint64_t{kW} * kH : want) << "round " << round;
            EXPECT_EQ(WrongPixels(c.w, c.h, c.picture), 0) << "round " << round;
        }
        presenter.reset();
        SDL_DestroyWindow(window);
        window = nullptr;
        DisplayPalette() = PaletteDevice();
    }
}

// The pixels of a presented rectangle that the surface shows already are
// not written again: a mark put on the surface where the screen stayed the
// same is still there after the present, and gone after a whole repaint.
// Pixels that changed are written, at every scale's block.
TEST_F(SurfacePresenting, WhatTheSurfaceShowsAlreadyIsNotWrittenAgain)
{
    ASSERT_NO_FATAL_FAILURE(Open(2 * kW, 2 * kH));
    DrawPositionPattern(screen);
    PresentAll();
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    const auto mark = [&](int x, int y) {
        const uint32_t v = SDL_MapRGB(surface->format, 1, 2, 3);
        std::memcpy(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch + x * 4, &v, 4);
    };
    mark(2 * 100, 2 * 50);       // a screen pixel that stays
    mark(2 * 120 + 1, 2 * 60 + 1); // one that changes
    screen[60 * kW + 120] = static_cast<uint8_t>(screen[60 * kW + 120] == 7 ? 8 : 7);
    const ScreenRect board{90, 40, 200, 100};
    bool whole = false;
    uint64_t pixels = 0;
    ASSERT_TRUE(presenter->Present(ScreenImage{screen.data(), 0, 0}, &board, 1, whole, pixels));
    EXPECT_FALSE(whole);
    EXPECT_EQ(pixels, 200u * 100u);
    EXPECT_EQ(At(2 * 100, 2 * 50), 0x010203u) << "the unchanged pixel was written again";
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(At(2 * 120 + k % 2, 2 * 60 + k / 2), EntryColour(screen[60 * kW + 120])) << k;
    PresentAll();
    EXPECT_EQ(WrongPixels(2 * kW, 2 * kH, Picture{0, 0, 2}), 0);
}

// The changed parts of a rectangle cover every pixel that differs, lie
// inside it and leave what was shown equal to the screen there (and
// untouched outside it); a lone pixel is a part no larger than the columns
// compared together, and a rectangle with nothing changed has no part.
TEST(ChangedParts, CoverEveryChangedPixelInsideTheRectangle)
{
    constexpr int kWidth = 150, kHeight = 70;
    std::mt19937 random(9);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> shown(static_cast<size_t>(kWidth) * kHeight);
        for (uint8_t& b : shown)
            b = static_cast<uint8_t>(random());
        std::vector<uint8_t> now = shown;
        const int changes = static_cast<int>(random() % 4 == 0 ? 0 : random() % (round % 2 ? 3 : 400));
        for (int k = 0; k < changes; ++k)
            now[random() % now.size()] ^= static_cast<uint8_t>(1 + random() % 255);
        ScreenRect r;
        r.w = 1 + static_cast<int>(random() % kWidth);
        r.h = 1 + static_cast<int>(random() % kHeight);
        r.x = static_cast<int>(random() % static_cast<uint32_t>(kWidth - r.w + 1));
        r.y = static_cast<int>(random() % static_cast<uint32_t>(kHeight - r.h + 1));
        const std::vector<uint8_t> before = shown;
        std::vector<ScreenRect> parts;
        FindChangedParts(now.data(), shown.data(), kWidth, r, parts);
        std::vector<bool> covered(now.size());
        for (const ScreenRect& p : parts) {
            ASSERT_TRUE(p.w > 0 && p.h > 0 && p.x >= r.x && p.y >= r.y && p.x + p.w <= r.x + r.w &&
                        p.y + p.h <= r.y + r.h)
                << "round " << round << ": a part outside the rectangle";
            for (int y = p.y; y < p.y + p.h; ++y)
                for (int x = p.x; x < p.x + p.w; ++x)
                    covered[static_cast<size_t>(y) * kWidth + x] = true;
        }
        int differing = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const size_t i = static_cast<size_t>(y) * kWidth + x;
                const bool inside = x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h;
                if (inside && now[i] != before[i]) {
                    ++differing;
                    ASSERT_TRUE(covered[i]) << "round " << round << ": " << x << "," << y << " changed, not covered";
                }
                ASSERT_EQ(shown[i], inside ? now[i] : before[i]) << "round " << round << ": " << x << "," << y;
            }
        if (differing == 0) {
            EXPECT_TRUE(parts.empty()) << "round " << round;
        } else if (differing == 1) {
            ASSERT_EQ(parts.size(), 1u) << "round " << round;
            EXPECT_EQ(parts[0].h, 1);
            EXPECT_LE(parts[0].w, 8);
        }
    }
}

} // namespace
