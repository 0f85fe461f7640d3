#include <gtest/gtest.h>

#include "Platform/EventLoop.h"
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

    PaletteEntry red{255, 0, 0, 0};
    w.SetPalette(7, 1, &red);
    EXPECT_EQ(w.Palette()[7].red, 255);
    w.SetPalette(255, 3, nullptr); // nothing; no write past the end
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

} // namespace
