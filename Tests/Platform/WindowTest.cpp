// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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

// The colour of palette entry i, as the display shows it (0x00RRGGBB).
uint32_t EntryColour(int i)
{
    const PaletteEntry& p = DisplayPalette().Entries()[static_cast<size_t>(i)];
    return (uint32_t{p.red} << 16) | (uint32_t{p.green} << 8) | p.blue;
}

// A screen in which every pixel tells where it is: the static colours (grey,
// red, white...) change with x and y.
void DrawPositionPattern(Window& w)
{
    static const uint8_t kStatic[] = {7, 249, 255, 8, 250, 251, 252, 253};
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            w.Pixels()[y * 640 + x] = kStatic[(x * 3 + y * 5 + x / 7) % 8];
}

struct OutputSizeCase {
    int w;
    int h;
};

// Every size a window can be made, from a single pixel to one pixel more
// than twice the screen: the surface is written only inside itself, it
// shows all of the screen (scaled down to fit where it is smaller, moved by
// the view offset), and a position on it maps to the screen pixel shown
// under it.
const OutputSizeCase kOutputSizes[] = {{1, 1},     {160, 120}, {213, 160}, {320, 240}, {320, 480},
                                       {400, 300}, {600, 400}, {639, 480}, {640, 479}, {800, 300},
                                       {700, 479}, {640, 480}, {1281, 961}};

// Where the screen lies on an output of w x h, as shown to a child: at the
// whole scale that fits, or scaled down to fit with its aspect kept (scale
// 0), centred.
struct Expected {
    int scale = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};
Expected ExpectedPlacement(int w, int h)
{
    Expected e;
    e.scale = std::min(w / 640, h / 480);
    if (e.scale >= 1) {
        e.width = 640 * e.scale;
        e.height = 480 * e.scale;
    } else if (w / 640.0 <= h / 480.0) {
        e.width = w;
        e.height = std::max(1, static_cast<int>(std::floor(480.0 * w / 640.0)));
    } else {
        e.height = h;
        e.width = std::max(1, static_cast<int>(std::floor(640.0 * h / 480.0)));
    }
    e.left = (w - e.width) / 2;
    e.top = (h - e.height) / 2;
    return e;
}

// What an output pixel of a picture scaled down shows, worked out the long
// way: the mean of the colours of the screen pixels it covers, each weighed
// by the area of it covered (the screen moved by the view offset, black
// where it is moved off).
uint32_t AreaMean(const Window& w, const Expected& e, int offset, int px, int py)
{
    const double sx0 = px * 640.0 / e.width, sx1 = (px + 1) * 640.0 / e.width;
    const double sy0 = py * 480.0 / e.height, sy1 = (py + 1) * 480.0 / e.height;
    double sum[3] = {0, 0, 0};
    for (int y = static_cast<int>(std::floor(sy0)); y < sy1; ++y)
        for (int x = static_cast<int>(std::floor(sx0)); x < sx1; ++x) {
            const double area = (std::min(sx1, x + 1.0) - std::max(sx0, double(x))) *
                                (std::min(sy1, y + 1.0) - std::max(sy0, double(y)));
            const int qx = x - offset, qy = y - offset;
            if (qx < 0 || qy < 0 || qx >= 640 || qy >= 480)
                continue;
            const PaletteEntry& c = DisplayPalette().Entries()[w.Pixels()[qy * 640 + qx]];
            sum[0] += area * c.red;
            sum[1] += area * c.green;
            sum[2] += area * c.blue;
        }
    const double total = (sx1 - sx0) * (sy1 - sy0);
    uint32_t out = 0;
    for (double channel : sum)
        out = out << 8 | static_cast<uint32_t>(std::lround(channel / total));
    return out;
}

// Whether two colours differ by at most one in each channel (rounding).
bool NearlyEqual(uint32_t a, uint32_t b)
{
    for (int shift : {0, 8, 16}) {
        const int x = static_cast<int>((a >> shift) & 0xFF), y = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(x - y) > 1)
            return false;
    }
    return true;
}

// The screen pixel shown under output position `at` on an axis where the
// picture begins at `origin` and is `size` long: the one under the middle
// of the output pixel.
int UnderMiddle(int at, int origin, int size, int screenSize)
{
    return static_cast<int>(std::floor((at - origin + 0.5) * screenSize / size));
}

uint32_t SurfaceColour(SDL_Surface* surface, int x, int y)
{
    uint32_t v = 0;
    std::memcpy(&v, static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch + x * 4, 4);
    uint8_t red = 0, green = 0, blue = 0;
    SDL_GetRGB(v, surface->format, &red, &green, &blue);
    return (uint32_t{red} << 16) | (uint32_t{green} << 8) | blue;
}

// A window that presents through its surface, with the display's palette
// as at the start; put away after the test however it ends.
class SurfaceWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearEvents();
        DisplayPalette() = PaletteDevice();
        ASSERT_TRUE(w.Create("Test"));
        ASSERT_TRUE(w.PresentsThroughSurface());
        sdl = SDL_GetWindowFromID(w.SdlWindowId());
        ASSERT_NE(sdl, nullptr);
    }
    void TearDown() override
    {
        w.Destroy();
        DisplayPalette() = PaletteDevice();
        ClearEvents();
    }

    Window w;
    SDL_Window* sdl = nullptr;
};

TEST_F(SurfaceWindow, TheSurfaceIsWrittenOnlyInsideItselfAtEverySize)
{
    DrawPositionPattern(w);
    for (const OutputSizeCase& c : kOutputSizes) {
        for (const int offset : {0, -3}) {
            SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + ", view offset " + std::to_string(offset));
            SDL_SetWindowSize(sdl, c.w, c.h);
            PumpEvents();
            w.SetViewOffset(offset, offset); // presents the whole picture
            // Rectangles at the corners and in the middle, as an animation
            // presents them, reach past the surface's edges when it is small.
            const ScreenRect rects[] = {{0, 0, 9, 9}, {631, 0, 9, 9}, {0, 471, 9, 9}, {631, 471, 9, 9}, {300, 220, 40, 40}};
            w.PresentRects(rects, 5);
            SDL_Surface* surface = SDL_GetWindowSurface(sdl);
            ASSERT_NE(surface, nullptr);
            ASSERT_EQ(surface->w, c.w);
            ASSERT_EQ(surface->h, c.h);
            ASSERT_EQ(surface->format->BytesPerPixel, 4);
            const Expected e = ExpectedPlacement(c.w, c.h);
            EXPECT_TRUE(e.left >= 0 && e.top >= 0 && e.left + e.width <= c.w && e.top + e.height <= c.h);
            // A moved view stays inside the picture's place: the bars
            // around it stay black.
            const int placeX0 = e.left, placeY0 = e.top;
            const int placeX1 = e.left + e.width, placeY1 = e.top + e.height;
            const int scale = std::max(e.scale, 1);
            const int left = e.left + (e.scale >= 1 ? offset * e.scale : 0);
            const int top = e.top + (e.scale >= 1 ? offset * e.scale : 0);
            int wrong = 0;
            for (int oy = 0; oy < c.h; ++oy)
                for (int ox = 0; ox < c.w; ++ox) {
                    const uint32_t got = SurfaceColour(surface, ox, oy);
                    const bool place = ox >= placeX0 && ox < placeX1 && oy >= placeY0 && oy < placeY1;
                    bool ok = false;
                    uint32_t want = 0;
                    if (place && e.scale == 0) {
                        want = AreaMean(w, e, offset, ox - e.left, oy - e.top);
                        ok = NearlyEqual(got, want);
                    } else {
                        const int sx = ox - left >= 0 ? (ox - left) / scale : -1;
                        const int sy = oy - top >= 0 ? (oy - top) / scale : -1;
                        const bool inside = place && sx >= 0 && sy >= 0 && sx < 640 && sy < 480;
                        want = inside ? EntryColour(w.Pixels()[sy * 640 + sx]) : 0x000000u;
                        ok = got == want;
                    }
                    if (!ok && wrong++ < 3)
                        ADD_FAILURE() << "output pixel " << ox << "," << oy << ": " << std::hex << got << ", not "
                                      << want;
                }
            EXPECT_EQ(wrong, 0);

            // The mouse: the middle of the output, its corners, and the
            // pixel just outside the picture where the output is larger.
            const int points[][2] = {{c.w / 2, c.h / 2}, {0, 0}, {c.w - 1, c.h - 1}, {left - 1, top}, {left, top - 1}};
            for (const auto& pt : points) {
                int x = 0, y = 0;
                const bool on = w.ToScreen(pt[0], pt[1], x, y);
                // The pixel under the pointer, wherever the view is moved.
                int mapX = 0, mapY = 0;
                if (e.scale >= 1) {
                    const int fx = pt[0] - left, fy = pt[1] - top;
                    mapX = fx >= 0 ? fx / scale : -((-fx + scale - 1) / scale);
                    mapY = fy >= 0 ? fy / scale : -((-fy + scale - 1) / scale);
                } else {
                    mapX = UnderMiddle(pt[0], e.left, e.width, 640) - offset;
                    mapY = UnderMiddle(pt[1], e.top, e.height, 480) - offset;
                }
                EXPECT_EQ(x, mapX) << "at " << pt[0] << "," << pt[1];
                EXPECT_EQ(y, mapY) << "at " << pt[0] << "," << pt[1];
                EXPECT_EQ(on, mapX >= 0 && mapY >= 0 && mapX < 640 && mapY < 480) << "at " << pt[0] << "," << pt[1];
            }
        }
    }
    // A surface half the screen's size shows all of it at half, each of
    // its pixels two by two of the screen's: its corners are the screen's
    // corners, its middle the screen's middle.
    SDL_SetWindowSize(sdl, 320, 240);
    PumpEvents();
    w.SetViewOffset(0, 0);
    const int corners[][4] = {{0, 0, 1, 1}, {319, 239, 639, 479}, {160, 120, 321, 241}};
    for (const auto& k : corners) {
        int x = 0, y = 0;
        EXPECT_TRUE(w.ToScreen(k[0], k[1], x, y));
        EXPECT_EQ(x, k[2]);
        EXPECT_EQ(y, k[3]);
    }
}

// At every size a button anywhere on the screen can be clicked: the screen
// is laid with buttons of 8 x 8 pixels (smaller than any of the lab's), each
// its own colour; where the display shows the middle of one in its own
// colour, a click there reaches that button.
TEST_F(SurfaceWindow, EveryButtonIsReachableAtEverySize)
{
    constexpr int kButton = 8;
    // Neighbouring buttons differ in colour both ways.
    static const uint8_t kColours[] = {7, 249, 250, 251, 252, 253};
    const auto colourOf = [](int bx, int by) { return kColours[(bx + 2 * (by % 3)) % 6]; };
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            w.Pixels()[y * 640 + x] = colourOf(x / kButton, y / kButton);
    for (const OutputSizeCase& c : kOutputSizes) {
        const Expected e = ExpectedPlacement(c.w, c.h);
        if (e.width * kButton < 640 * 2)
            continue; // a button smaller than two output pixels
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        SDL_SetWindowSize(sdl, c.w, c.h);
        PumpEvents();
        w.Present();
        SDL_Surface* surface = SDL_GetWindowSurface(sdl);
        ASSERT_NE(surface, nullptr);
        ASSERT_EQ(surface->format->BytesPerPixel, 4);
        int unreachable = 0;
        for (int by = 0; by < 480 / kButton; ++by)
            for (int bx = 0; bx < 640 / kButton; ++bx) {
                // Where the button's middle is shown.
                const int ox = e.left + static_cast<int>(std::floor((bx + 0.5) * kButton * e.width / 640.0));
                const int oy = e.top + static_cast<int>(std::floor((by + 0.5) * kButton * e.height / 480.0));
                ASSERT_TRUE(ox >= 0 && oy >= 0 && ox < c.w && oy < c.h);
                const bool seen = SurfaceColour(surface, ox, oy) == EntryColour(colourOf(bx, by));
                int x = -1, y = -1;
                const bool on = w.ToScreen(ox, oy, x, y);
                const bool reached = on && x / kButton == bx && y / kButton == by;
                if (!(seen && reached) && unreachable++ < 3)
                    ADD_FAILURE() << "button " << bx << "," << by << " shown at " << ox << "," << oy
                                  << (seen ? "" : " in another colour") << ", clicked there: " << x << "," << y;
            }
        EXPECT_EQ(unreachable, 0);
    }
}

// Where the window system has no surface for the window, the accelerated
// renderer shows the screen instead: at the same sizes, what it shows is the
// middle of the screen, read back without reading past the output.
TEST(Window, TheRendererShowsTheScreenAtEverySize)
{
    ClearEvents();
    DisplayPalette() = PaletteDevice();
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
    Window w;
    const bool created = w.Create("Test");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "");
    ASSERT_TRUE(created);
    ASSERT_FALSE(w.PresentsThroughSurface());
    SDL_Window* sdl = SDL_GetWindowFromID(w.SdlWindowId());
    ASSERT_NE(sdl, nullptr);
    for (const OutputSizeCase& c : kOutputSizes) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        const Expected e = ExpectedPlacement(c.w, c.h);
        // Scaled down, the renderer blends neighbouring pixels: the screen
        // is of one colour then, with a red frame, and all of it is to be
        // seen, the frame's corners too.
        if (e.scale >= 1) {
            DrawPositionPattern(w);
        } else {
            std::fill(w.Pixels(), w.Pixels() + 640 * 480, uint8_t{7});
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x)
                    if (x < 2 || y < 2 || x >= 638 || y >= 478)
                        w.Pixels()[y * 640 + x] = 249;
        }
        SDL_SetWindowSize(sdl, c.w, c.h);
        PumpEvents();
        w.Exposed();
        w.Present();
        const ScreenRect corner{631, 471, 9, 9};
        w.PresentRects(&corner, 1);
        std::vector<uint32_t> shown;
        if (!w.ReadPresentedFrame(shown))
            GTEST_SKIP() << "this renderer cannot be read back";
        int wrong = 0;
        if (e.scale == 0) {
            if (e.width < 100)
                continue; // too few pixels to tell
            // Inside the frame, a few pixels in from the edges where the
            // blend may take in the frame: the screen's own colour.
            for (int sy = 8; sy < 472; ++sy)
                for (int sx = 8; sx < 632; ++sx) {
                    const uint32_t got = shown[static_cast<size_t>(sy) * 640 + sx];
                    if (got != EntryColour(7) && wrong++ < 3)
                        ADD_FAILURE() << "screen pixel " << sx << "," << sy << ": " << std::hex << got;
                }
            EXPECT_EQ(wrong, 0);
            // Red shows through at each corner (grey has as much green).
            for (const int at : {0, 639, 479 * 640, 479 * 640 + 639}) {
                const uint32_t c = shown[static_cast<size_t>(at)];
                EXPECT_GT((c >> 16) & 0xFF, (c >> 8) & 0xFF) << "corner " << at % 640 << "," << at / 640 << ": "
                                                             << std::hex << c;
            }
            continue;
        }
        const int scale = e.scale, left = e.left, top = e.top;
        for (int sy = 0; sy < 480; ++sy)
            for (int sx = 0; sx < 640; ++sx) {
                const int ox = left + sx * scale, oy = top + sy * scale;
                if (ox < 0 || oy < 0 || ox >= c.w || oy >= c.h)
                    continue; // not shown
                const uint32_t want = EntryColour(w.Pixels()[sy * 640 + sx]);
                const uint32_t got = shown[static_cast<size_t>(sy) * 640 + sx];
                if (got != want && wrong++ < 3)
                    ADD_FAILURE() << "screen pixel " << sx << "," << sy << ": " << std::hex << got << ", not " << want;
            }
        EXPECT_EQ(wrong, 0);
    }
    w.Destroy();
    DisplayPalette() = PaletteDevice();
    ClearEvents();
}

// The surface holds the screen scaled by the whole factor that fits and
// letterboxed in the middle; a rectangle lands as whole blocks of pixels
// there, and mouse positions map back through the same placement.
TEST_F(SurfaceWindow, TheSurfaceShowsTheScreenScaledAndLetterboxed)
{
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
    auto at = [&](int x, int y) { return SurfaceColour(surface, x, y); };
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
}

} // namespace
