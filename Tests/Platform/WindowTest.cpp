#include <gtest/gtest.h>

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

} // namespace
