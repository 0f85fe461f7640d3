// SPDX-License-Identifier: GPL-3.0-or-later
// Cursors and the mouse: the 32 x 32 picture made from a sprite (index 0
// and everything beyond a small sprite transparent, a large one cut) in
// the display's pixel format, the colour cursors from 'CUR' resources and
// back to the system's, the latched button, and the press tracking loop
// with scripted events.
#include <gtest/gtest.h>

#include "Engine/Display/CCorAnim.h"
#include "Engine/Display/CCursors.h"
#include "Engine/Display/MouseCalls.h"
#include "Engine/Display/SpotFormat.h"
#include "Platform/Cursor.h"
#include "Platform/EventLoop.h"
#include "Platform/Input.h"
#include "Platform/VirtualKeys.h"
#include "SpriteFixture.h"

namespace {

using displaytest::Pixels;

class Cursors : public displaytest::SpriteFixture {
protected:
    void SetUp() override
    {
        platform::ResetCursors();
        platform::ClearEvents();
        platform::ReleaseAllKeys();
        resfile::CResFileWriter writer;
        // 16 x 16: index 0 on the diagonal, 24 (white) elsewhere.
        writer.Add(restag::kSPR, 1010,
                   spriteres::EncodeSprite(16, 16, Pixels(16, 16, [](int x, int y) { return x == y ? 0 : 24; }), false));
        // 40 x 36 of index 11 (yellow), 12 (red) beyond the first 32 x 32.
        writer.Add(restag::kSPR, 1011,
                   spriteres::EncodeSprite(40, 36, Pixels(40, 36, [](int x, int y) { return x < 32 && y < 32 ? 11 : 12; }),
                                           false));
        writer.Add(restag::kCUR, 1200, WriteCursorResource({10, 3, 4}));
        writer.Add(restag::kCUR, 1201, WriteCursorResource({11, 16, 17}));
        writer.Add(restag::kCUR, 1202, WriteCursorResource({99, 0, 0})); // no such sprite
        Open(writer);
        uint8_t rgb[768] = {};
        for (int i = 0; i < 256; ++i) {
            rgb[3 * i] = static_cast<uint8_t>(i);
            rgb[3 * i + 1] = 7;
            rgb[3 * i + 2] = static_cast<uint8_t>(255 - i);
        }
        display.GetScreenPalette()->GetPalette().MakeFromRGB(rgb);
    }
    void TearDown() override
    {
        display.GetCursors().DestroyAll();
        platform::ResetCursors();
        platform::ClearEvents();
        platform::ReleaseAllKeys();
    }
};

TEST_F(Cursors, ASmallSpriteFillsTheTopLeftAndTheRestIsTransparent)
{
    const std::vector<uint32_t> image =
        BuildCursorImage(*Table().GetSprite(1010, true), display.GetScreenPalette()->GetPalette());
    ASSERT_EQ(image.size(), 32u * 32u);
    EXPECT_EQ(image[0], 0u);                  // index 0 on the diagonal
    EXPECT_EQ(image[1], 0xFF1807E7u);         // index 24 through the palette
    EXPECT_EQ(image[15 * 32 + 14], 0xFF1807E7u);
    EXPECT_EQ(image[15 * 32 + 15], 0u);
    EXPECT_EQ(image[0 * 32 + 16], 0u);        // right half
    EXPECT_EQ(image[16 * 32 + 0], 0u);        // bottom half
    EXPECT_EQ(image[31 * 32 + 31], 0u);
    // A large sprite is cut to its top-left 32 x 32.
    const std::vector<uint32_t> cut =
        BuildCursorImage(*Table().GetSprite(1011, true), display.GetScreenPalette()->GetPalette());
    for (uint32_t p : cut)
        ASSERT_EQ(p, 0xFF0B07F4u);
}

TEST_F(Cursors, TheColourBitmapHasTheDisplaysPixelFormat)
{
    // Index 24 is (24, 7, 231): exact at 8, 24 and 32 bits, 5-6-5 at 16;
    // a depth without a format gives no picture, so no cursor is made.
    const struct {
        int bitsPerPixel;
        uint32_t colour;
    } cases[] = {{8, 0xFF1807E7u}, {16, 0xFF1804E7u}, {24, 0xFF1807E7u}, {32, 0xFF1807E7u}};
    for (const auto& c : cases) {
        const std::vector<uint32_t> image =
            BuildCursorImage(*Table().GetSprite(1010, true), display.GetScreenPalette()->GetPalette(), c.bitsPerPixel);
        ASSERT_EQ(image.size(), 32u * 32u) << c.bitsPerPixel;
        EXPECT_EQ(image[1], c.colour) << c.bitsPerPixel;
        EXPECT_EQ(image[0], 0u) << c.bitsPerPixel; // the mask still makes index 0 transparent
    }
    EXPECT_TRUE(BuildCursorImage(*Table().GetSprite(1010, true), display.GetScreenPalette()->GetPalette(), 15).empty());
}

TEST_F(Cursors, ColourCursorsComeFromCursorResourcesAndGoBackToTheSystems)
{
    SetMouseCursorSprite(200, 201);
    platform::ColorCursor* arrow = display.GetCursors().GetArrow();
    ASSERT_NE(arrow, nullptr);
    ASSERT_NE(display.GetCursors().GetWatch(), nullptr);
    EXPECT_EQ(platform::CurrentColorCursor(), arrow); // not busy: the arrow shows
    int x = 0, y = 0;
    platform::ColorCursorHotSpot(arrow, x, y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
    SetWatchCursor();
    EXPECT_EQ(platform::CurrentColorCursor(), display.GetCursors().GetWatch());
    SetArrowCursor();
    EXPECT_EQ(platform::CurrentColorCursor(), arrow);
    // A cursor whose sprite is missing leaves the cursors as they were.
    SetMouseCursorSprite(202, 0);
    EXPECT_EQ(display.GetCursors().GetArrow(), arrow);
    SetMouseCursorSprite(999, 0); // no such resource either
    EXPECT_EQ(display.GetCursors().GetArrow(), arrow);
    // 0, 0: the system cursors again.
    SetMouseCursorSprite(0, 0);
    EXPECT_EQ(display.GetCursors().GetArrow(), nullptr);
    EXPECT_EQ(display.GetCursors().GetWatch(), nullptr);
    EXPECT_EQ(platform::CurrentColorCursor(), nullptr);
    EXPECT_EQ(platform::CurrentSystemCursor(), platform::SystemCursor::Arrow);
    SetWatchCursor();
    EXPECT_EQ(platform::CurrentSystemCursor(), platform::SystemCursor::Wait);
}

TEST_F(Cursors, TheSystemCursorCountsItsHidesAndShows)
{
    EXPECT_EQ(platform::CursorShowCount(), 0);
    HideSystemCursor();
    HideSystemCursor();
    ShowSystemCursor();
    EXPECT_EQ(platform::CursorShowCount(), -1);
    ShowSystemCursor();
    EXPECT_EQ(platform::CursorShowCount(), 0);
}

TEST_F(Cursors, APressAndReleaseBetweenTwoQuestionsIsNotLost)
{
    EXPECT_EQ(IsButtonDown(), 0);
    platform::InjectLeftButton(5, 5, true);
    platform::InjectLeftButton(5, 5, false);
    EXPECT_EQ(IsButtonDown(), 1); // pressed since the last question
    EXPECT_EQ(IsButtonDown(), 0);
    platform::InjectLeftButton(5, 5, true);
    EXPECT_EQ(IsButtonDown(), 1);
    EXPECT_EQ(IsButtonDown(), 1); // down now
    platform::InjectLeftButton(5, 5, false);
    // A press waiting, with and without taking it.
    platform::ClearEvents();
    platform::InjectLeftButton(7, 7, true);
    platform::InjectLeftButton(7, 7, false);
    EXPECT_TRUE(IsClickPending(0));
    EXPECT_TRUE(IsClickPending(1));
    EXPECT_FALSE(IsClickPending(0));
    EXPECT_FALSE(platform::HasEventOfKind(platform::EventKind::LButtonUp));
}

// A 50 x 50 button at the top left (the last press, without an engine,
// is (0, 0)).
class Button : public CTrackedButton {
public:
    bool Contains(SPoint p) override { return p.x >= 0 && p.y >= 0 && p.x < 50 && p.y < 50; }
    void ShowPressed(bool pressed) override { shown.push_back(pressed); }
    std::vector<bool> shown;
};

void Move(int x, int y)
{
    platform::Event e;
    e.kind = platform::EventKind::MouseMove;
    e.x = x;
    e.y = y;
    platform::PostEvent(e);
}

TEST_F(Cursors, TrackingAPressEndsOnTheReleaseInsideOutsideOrOnAClose)
{
    EXPECT_EQ(TrackButtonPress(nullptr), 0);
    {
        SCOPED_TRACE("release inside");
        Button button;
        platform::InjectLeftButton(0, 0, true);
        platform::ClearEvents();
        Move(60, 60);
        Move(10, 10);
        platform::InjectLeftButton(10, 10, false);
        EXPECT_EQ(TrackButtonPress(&button), 1);
        EXPECT_EQ(button.shown, (std::vector<bool>{true}));
        EXPECT_FALSE(platform::IsMouseCaptured());
    }
    {
        SCOPED_TRACE("release outside");
        Button button;
        platform::InjectLeftButton(0, 0, true);
        platform::ClearEvents();
        Move(80, 10);
        platform::InjectLeftButton(80, 10, false);
        EXPECT_EQ(TrackButtonPress(&button), 0);
        EXPECT_EQ(button.shown, (std::vector<bool>{true, false})); // the released picture stays
    }
    {
        SCOPED_TRACE("a close");
        Button button;
        platform::InjectLeftButton(0, 0, true);
        platform::ClearEvents();
        platform::InjectClose();
        EXPECT_EQ(TrackButtonPress(&button), 0);
        // The close is left for the top-level loop.
        EXPECT_TRUE(platform::HasEventOfKind(platform::EventKind::Close));
        EXPECT_FALSE(platform::IsMouseCaptured());
        platform::InjectLeftButton(0, 0, false);
    }
    {
        SCOPED_TRACE("a release that never came");
        Button button;
        platform::ClearEvents();
        platform::ReleaseAllKeys();
        platform::SetMousePosition(20, 20);
        EXPECT_EQ(TrackButtonPress(&button), 1);
    }
}

TEST_F(Cursors, TrackingAnAnimationShowsItsPressedAndReleasedPictures)
{
    EXPECT_EQ(TrackAnimButton(nullptr, 10, 11), 0);
    CCorAnim anim;
    anim.SetSprite(1011); // 40 x 36 at (0, 0): under the last press
    platform::InjectLeftButton(0, 0, true);
    platform::ClearEvents();
    Move(100, 100);
    platform::InjectLeftButton(100, 100, false);
    EXPECT_EQ(TrackAnimButton(&anim, 10, 11), 0);
    EXPECT_EQ(anim.GetSpriteId(), 1011); // released outside: the released picture
    platform::InjectLeftButton(0, 0, true);
    platform::ClearEvents();
    platform::InjectLeftButton(5, 5, false);
    EXPECT_EQ(TrackAnimButton(&anim, 10, 11), 1);
    EXPECT_EQ(anim.GetSpriteId(), 1010); // released on it: the pressed picture
}

} // namespace
