// SPDX-License-Identifier: GPL-3.0-or-later
// Palettes: the 'PAL' layout, gamma and its inverse, the black index, the
// static colours, realising and animating on the display, and the fades on
// the stepped clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Engine/Display/CPalId.h"
#include "Engine/Display/CPalResItem.h"
#include "Engine/Display/PaletteFormat.h"
#include "Platform/Clock.h"
#include "Platform/PaletteDevice.h"
#include "Platform/Window.h"

namespace {

using platform::PaletteEntry;

// Builds resource bytes whose first two bytes, low byte first, state a count that need not match
// the colours that follow. A count of 300 becomes 2C 01, and -5 becomes FB FF, which reads back as
// -5 in a signed 16-bit field.
std::vector<uint8_t> Pal(const std::vector<palformat::SRgb>& colors, int count)
{
    std::vector<uint8_t> bytes = palformat::Encode(colors.data(), static_cast<int>(colors.size()));
    bytes[0] = static_cast<uint8_t>(count & 0xFF);
    bytes[1] = static_cast<uint8_t>((count >> 8) & 0xFF);
    return bytes;
}

TEST(PalFormat, CountsAreCutToWhatTheResourceHolds)
{
    const std::vector<palformat::SRgb> three = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    // Dropping one byte from three colours leaves two whole ones and a piece, so the count falls
    // to 2 although 3 is stated. Only bytes too short to hold the two-byte count make Decode fail;
    // a negative count still succeeds, with no colours.
    struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ok;
        int count;
    } cases[] = {
        {"as stated", Pal(three, 3), true, 3},
        {"fewer stated", Pal(three, 2), true, 2},
        {"more stated than held", Pal(three, 200), true, 3},
        {"above 256", Pal(std::vector<palformat::SRgb>(300), 300), true, 256},
        {"negative", Pal(three, -5), true, 0},
        {"a colour cut short", [&] { auto b = Pal(three, 3); b.pop_back(); return b; }(), true, 2},
        {"no count", {7}, false, 0},
        {"nothing", {}, false, 0},
    };
    for (const auto& c : cases) {
        palformat::SPalColors out;
        EXPECT_EQ(palformat::Decode(c.bytes.data(), c.bytes.size(), out), c.ok) << c.name;
        // The count is checked after a refusal too: a caller that ignores the result must still
        // find 0 colours.
        EXPECT_EQ(out.count, c.count) << c.name;
    }
}

TEST(PalFormat, GammaAndItsInverseGiveBackEveryReachableValue)
{
    // 255 * (128 / 255)^(1 / 1.8) is about 173.9, which gives 174. The ends 0 and 255 stay fixed,
    // and a gamma of 1.0 changes nothing.
    EXPECT_EQ(palformat::GammaCorrect(128, 1.8), 174);
    EXPECT_EQ(palformat::GammaCorrect(0, 1.8), 0);
    EXPECT_EQ(palformat::GammaCorrect(255, 1.8), 255);
    EXPECT_EQ(palformat::GammaCorrect(77, 1.0), 77);
    for (double g : {0.7, 1.0, 1.2, 1.4, 1.8}) {
        SCOPED_TRACE(g);
        const auto forward = palformat::GammaTable(g);
        const auto inverse = palformat::InverseGammaTable(g);
        // Steep parts of the curve skip values, so a round trip cannot always be exact. At gamma
        // 1.8 an input of 0 gives 0 and 1 gives 12, so a wanted 5 can be met no closer than 5
        // away. The inner loop finds that smallest distance by trying all 256 inputs.
        for (int wanted = 0; wanted < 256; ++wanted) {
            int best = 256;
            for (int v = 0; v < 256; ++v)
                best = std::min(best, std::abs(forward[static_cast<size_t>(v)] - wanted));
            const int got = forward[inverse[static_cast<size_t>(wanted)]];
            // As near as the correction can come; exact where it reaches.
            ASSERT_EQ(std::abs(got - wanted), best) << "wanted " << wanted;
        }
        EXPECT_EQ(forward[inverse[0]], 0);
        EXPECT_EQ(forward[inverse[255]], 255);
    }
    // EXPECT_EQ compares doubles exactly, so these results must be the very values of the
    // literals. The three points do not lie on one line: the first thousand adds 0.5, the second
    // 0.2.
    EXPECT_EQ(palformat::ProgramGamma(0), 0.7);
    EXPECT_EQ(palformat::ProgramGamma(1000), 1.2);
    EXPECT_EQ(palformat::ProgramGamma(2000), 1.4);
}

// The display palette is shared by the whole process. Putting a fresh device in before and after
// each test keeps a palette realised in one test out of the next; the destructor runs after the
// test body's own windows and palettes are gone.
struct PaletteTest : ::testing::Test {
    PaletteTest() { platform::DisplayPalette() = platform::PaletteDevice(); }
    ~PaletteTest() override { platform::DisplayPalette() = platform::PaletteDevice(); }
};

TEST_F(PaletteTest, BlackIndexIsTheFirstPureBlackElseTheDarkest)
{
    // Starts from 256 light greys and overwrites the listed indices, so each case's dark entries
    // stand out from everything else.
    auto colors = [](std::initializer_list<std::pair<int, palformat::SRgb>> set) {
        std::vector<palformat::SRgb> c(256, {200, 200, 200});
        for (auto& [i, rgb] : set)
            c[static_cast<size_t>(i)] = rgb;
        return c;
    };
    // The search runs from 10 up to the count or 245, whichever ends first. Blacks at 5 and 250
    // are therefore passed over for the (9, 9, 9) at 30, and with a count of 60 the black at 100
    // is never reached, so the first of the equal greys, 10, wins. A count of 3 leaves nothing to
    // search and gives 0.
    struct {
        const char* name;
        std::vector<palformat::SRgb> colors;
        int count;
        int black;
    } cases[] = {
        {"two blacks", colors({{12, {0, 0, 0}}, {40, {0, 0, 0}}}), 256, 12},
        {"black outside the range", colors({{5, {0, 0, 0}}, {250, {0, 0, 0}}, {30, {9, 9, 9}}}), 256, 30},
        {"equal darkest", colors({{50, {3, 4, 0}}, {20, {0, 4, 3}}}), 256, 20},
        {"three colours", colors({}), 3, 0},
        {"count ends the search", colors({{100, {0, 0, 0}}}), 60, 10},
    };
    for (const auto& c : cases) {
        CPalResItem item(0);
        const auto bytes = Pal(c.colors, c.count);
        // A gamma of 1.0 stores the colours unchanged, so the table's values are the ones
        // compared.
        ASSERT_TRUE(item.LoadBytes(bytes.data(), bytes.size(), 1.0)) << c.name;
        EXPECT_EQ(item.GetBlackIndex(), c.black) << c.name;
    }
}

TEST_F(PaletteTest, CreatedPalettesKeepTheStaticColoursAndMarkTheRestForAnimation)
{
    std::vector<uint8_t> rgb(768, 77);
    CPalId palette;
    uint8_t quads[1024];
    // Asked before anything is created: an empty palette reports 0 entries and does not count as a
    // palette.
    EXPECT_EQ(palette.GetRGBQuads(quads), 0);
    EXPECT_FALSE(palette.HasPalette());
    palette.CreateFromRGB(rgb.data());
    ASSERT_TRUE(palette.HasPalette());
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry& e = palette.Entries()[static_cast<size_t>(i)];
        // Static entries take the system's colour instead of the 77 passed in and carry no flag.
        // The others need the reserved flag, which is what lets the display animate them.
        if (platform::IsStaticEntry(i)) {
            EXPECT_EQ(e.red, platform::StaticColorAt(i).red) << i;
            EXPECT_EQ(e.blue, platform::StaticColorAt(i).blue) << i;
            EXPECT_EQ(e.flags, 0) << i;
        } else {
            EXPECT_EQ(e.red, 77) << i;
            EXPECT_EQ(e.flags, platform::kPcReserved) << i;
        }
    }
    EXPECT_EQ(palette.GetRGBQuads(quads), 256);
    // A quad is blue, green, red, reserved, so offset 2 within entry 100 is its red.
    EXPECT_EQ(quads[4 * 100 + 2], 77);

    // A 3-colour resource: the rest black before the static colours.
    CPalResItem item(0);
    const auto bytes = Pal({{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}, 3);
    ASSERT_TRUE(item.LoadBytes(bytes.data(), bytes.size(), 1.0));
    // The resource does state a colour for entry 2, (70, 80, 90), but the static colour replaces
    // it.
    EXPECT_EQ(item.StoredEntries()[2].red, platform::StaticColorAt(2).red);
    EXPECT_EQ(item.StoredEntries()[100].red, 0);
    EXPECT_EQ(item.GetBlackIndex(), 0);
    // Gamma is applied at load.
    CPalResItem corrected(0);
    // Twenty colours are needed to see a corrected one: the first ten are covered by static
    // colours, so entry 15 still shows the loaded value, 128 raised to 174.
    std::vector<palformat::SRgb> grey(20, {128, 128, 128});
    const auto greyBytes = Pal(grey, 20);
    ASSERT_TRUE(corrected.LoadBytes(greyBytes.data(), greyBytes.size(), 1.8));
    EXPECT_EQ(corrected.StoredEntries()[15].green, 174);
}

// A palette that is not realised changes only itself; the realised one
// changes the display, which shows the frame again.
TEST_F(PaletteTest, AnimationReachesTheDisplayOnlyThroughTheRealisedPalette)
{
    platform::Window window;
    ASSERT_TRUE(window.Create("Palette"));
    std::vector<uint8_t> rgb(768, 40);
    // Both palettes start out equal, so any later difference on the window comes from which one is
    // realised.
    CPalId shown, hidden;
    shown.CreateFromRGB(rgb.data());
    hidden.CreateFromRGB(rgb.data());
    shown.Realize();
    EXPECT_TRUE(shown.IsRealized());
    EXPECT_EQ(window.Palette()[50].red, 40);
    PaletteEntry red{250, 0, 0, 0};
    // Taken after Realize, so that only what the Animate calls present is counted.
    const uint64_t presents = window.PresentCount();
    hidden.Animate(50, 1, &red);
    EXPECT_EQ(hidden.Entries()[50].red, 250);
    EXPECT_EQ(window.Palette()[50].red, 40);
    EXPECT_EQ(window.PresentCount(), presents);
    shown.Animate(50, 1, &red);
    EXPECT_EQ(window.Palette()[50].red, 250);
    // One Animate call on the realised palette presents the frame once.
    EXPECT_EQ(window.PresentCount(), presents + 1);
    // Static entries are not animated.
    shown.Animate(3, 1, &red);
    EXPECT_EQ(shown.Entries()[3].red, platform::StaticColorAt(3).red);
    shown.Delete();
    EXPECT_FALSE(shown.IsRealized());
}

// The fades on the stepped clock: at most one step per tick, ending
// exactly on black and exactly on the stored colours.
TEST_F(PaletteTest, FadesReachBlackAndBackInTheirNumberOfSteps)
{
    // 5000 ms is exactly tick 300 at 60 ticks a second, so the fade starts on a tick boundary and
    // its 20 ticks can be expected in full.
    platform::SteppedClock clock(5000);
    platform::ScopedClock installed(clock);
    platform::Window window;
    ASSERT_TRUE(window.Create("Fade"));
    // 246 colours fill the palette up to index 245, the last entry before the upper static
    // colours, so the loops below can check 10 to 245.
    std::vector<palformat::SRgb> colors(246, {200, 100, 50});
    CPalResItem item(0);
    const auto bytes = Pal(colors, 246);
    ASSERT_TRUE(item.LoadBytes(bytes.data(), bytes.size(), 1.0));
    item.GetPalette().Realize();
    // Puts index 100, which is not a static entry, in the first pixel, so the presented frame
    // shows the fade as well as the palette does.
    window.Pixels()[0] = 100;

    const uint64_t before = window.PresentCount();
    const uint64_t start = clock.Milliseconds();
    item.FadeToBlack(20, 0);
    const uint64_t steps = window.PresentCount() - before;
    EXPECT_GE(steps, 2u);
    EXPECT_LE(steps, 21u); // at most one per tick, and the final black
    // In whole milliseconds 20 ticks are 333; the upper limit is 350 for 21 ticks plus 17, about
    // one tick of slack.
    EXPECT_GE(clock.Milliseconds() - start, 20 * 1000 / 60u);
    EXPECT_LE(clock.Milliseconds() - start, 21 * 1000 / 60u + 17);
    for (int i = 10; i <= 245; ++i) {
        ASSERT_EQ(window.Palette()[static_cast<size_t>(i)].red, 0) << i;
        ASSERT_EQ(window.Palette()[static_cast<size_t>(i)].green, 0) << i;
    }
    std::vector<uint32_t> frame;
    ASSERT_TRUE(window.ReadPresentedFrame(frame));
    EXPECT_EQ(frame[0], 0u);

    const uint64_t middle = window.PresentCount();
    item.FadeFromBlack(20, 0, -1, 0);
    EXPECT_LE(window.PresentCount() - middle, 21u);
    for (int i = 10; i <= 245; ++i)
        ASSERT_EQ(window.Palette()[static_cast<size_t>(i)].red, 200) << i;
    ASSERT_TRUE(window.ReadPresentedFrame(frame));
    // The stored colour (200, 100, 50) as 0xRRGGBB: 200 is C8, 100 is 64 and 50 is 32.
    EXPECT_EQ(frame[0], 0xC86432u);

    // No length: at once, without waiting.
    const uint64_t now = clock.Milliseconds();
    item.FadeToBlack(0, 0);
    EXPECT_EQ(window.Palette()[100].red, 0);
    item.FadeFromBlack(0, 0, -1, 0);
    EXPECT_EQ(window.Palette()[100].red, 200);
    EXPECT_EQ(clock.Milliseconds(), now);
    // A kept entry keeps its colour through the fade but ends black.
    item.FadeToBlack(5, 77);
    EXPECT_EQ(window.Palette()[77].red, 0);
    // Fading changes what is shown and not the stored entries, which are what a fade from black
    // returns to.
    EXPECT_EQ(item.StoredEntries()[77].red, 200);
}

// Across the 32-bit millisecond wrap the tick clock runs on, and a fade
// there takes its full length.
TEST_F(PaletteTest, FadesAcrossTheMillisecondWrapTakeTheirFullLength)
{
    platform::SteppedClock clock((uint64_t{1} << 32) - 100);
    platform::ScopedClock installed(clock);
    const uint32_t before = platform::TicksNow();
    // Goes from 100 ms before the wrap to 100 ms after it. 200 ms are exactly 12 ticks, so the
    // difference is 12 wherever in a tick the clock began.
    clock.Advance(200);
    EXPECT_EQ(platform::TicksNow() - before, 12u);
    // A fade of 20 ticks lasts about 333 ms, so starting 150 ms before the wrap makes it cross in
    // the middle.
    clock.Set((uint64_t{1} << 32) - 150);
    CPalResItem item(0);
    const auto bytes = Pal(std::vector<palformat::SRgb>(246, {90, 90, 90}), 246);
    ASSERT_TRUE(item.LoadBytes(bytes.data(), bytes.size(), 1.0));
    const uint64_t start = clock.Milliseconds();
    item.FadeToBlack(20, 0);
    // From part way into a tick: 19 to 20 whole ticks.
    EXPECT_GE(clock.Milliseconds() - start, 19 * 1000 / 60u);
    EXPECT_LE(clock.Milliseconds() - start, 20 * 1000 / 60u + 1);
}

} // namespace
