// SPDX-License-Identifier: GPL-3.0-or-later
// Control-bar icons: which picture is drawn, hit and invalidated (no
// normal picture, toggling, hidden icons, origins), opaque pictures, and
// pictures kept from purging while they are remapped.
#include <gtest/gtest.h>

#include "Engine/Display/CControlBar.h"
#include "Engine/Display/CCorIcon.h"
#include "Engine/Display/CPalResItem.h"
#include "Engine/Display/CSprite.h"
#include "SpriteFixture.h"

namespace {

using displaytest::Pixels;

// Checks icons and the control bar from two sides: the pixels they leave on a work page filled
// with 5, and the rectangles they report as invalid. SetUp writes three small sprites and a
// hot-spot list into a resource file, opens it, and installs Catch, which appends each reported
// rectangle to this list. The list outlives a single test, so SetUp empties it, and tests empty it
// again before a step whose reports they count.
std::vector<SRect> gInvalid;
void Catch(const SRect& r) { gInvalid.push_back(r); }

class Icons : public displaytest::SpriteFixture {
protected:
    void SetUp() override
    {
        gInvalid.clear();
        CCorIcon::SetInvalidator(&Catch);
        resfile::CResFileWriter writer;
        // 1102 normal: 10 x 8, index 0 in its left column, 60 elsewhere.
        writer.Add(restag::kSPR, 1102,
                   spriteres::EncodeSprite(10, 8, Pixels(10, 8, [](int x, int) { return x == 0 ? 0 : 60; }), false));
        // 1103 alternate: 10 x 8 of 61.
        writer.Add(restag::kSPR, 1103, spriteres::EncodeSprite(10, 8, Pixels(10, 8, [](int, int) { return 61; }), false));
        // 1104: 6 x 4 of 62 with origin (2, 3).
        writer.Add(restag::kSPR, 1104, spriteres::EncodeSprite(6, 4, Pixels(6, 4, [](int, int) { return 62; }), false));
        // Gives 1104 its origin; it takes effect through LoadSpriteHotSpots, which can run only
        // once the file is open.
        writer.Add(displaytest::kHotSpots, 1000, spriteres::EncodeHotSpots({{1104, 2, 3}}));
        Open(writer);
        Table().LoadSpriteHotSpots(1000);
        // None of the pictures contains 5, so a pixel that still reads 5 was not drawn.
        page().FillBits(5);
        all.Add({0, 0, 640, 480});
    }
    // The invalidator is set on the class, not on one icon, so it would otherwise stay installed
    // after the test.
    void TearDown() override { CCorIcon::SetInvalidator(nullptr); }
    COffScreen& page() { return display.GetWorkPage(); }
    CDirtyRectList all{640, 480};
};

TEST_F(Icons, WithoutANormalPictureTheAlternateIsDrawnAndHitButNothingInvalidated)
{
    CCorIcon icon;
    // No sprite 1998 was written, so the normal picture is null while the alternate, 1103, loads.
    icon.Init(Table(), {100, 200}, 0, 1998, 1103, true);
    EXPECT_EQ(icon.GetNormalSprite(), nullptr);
    ASSERT_NE(icon.GetAlternateSprite(), nullptr);
    icon.Draw(page(), all);
    EXPECT_EQ(page().GetPixelXY(100, 200), 61);
    // The 10 x 8 picture at (100, 200) covers columns 100 to 109 and rows 200 to 207, so this is
    // its last pixel and column 110 is the first outside.
    EXPECT_EQ(page().GetPixelXY(109, 207), 61);
    EXPECT_EQ(page().GetPixelXY(110, 207), 5);
    EXPECT_TRUE(icon.HitTest({109, 207}));
    EXPECT_FALSE(icon.HitTest({110, 207}));
    icon.Invalidate();
    EXPECT_TRUE(gInvalid.empty());
    // No picture at all: never drawn, never hit.
    CCorIcon none;
    none.Init(Table(), {0, 0}, 0, 1998, 1999, true);
    EXPECT_FALSE(none.HitTest({0, 0}));
}

TEST_F(Icons, TogglingFlipsThePictureAndInvalidatesTheNewOneOnce)
{
    CCorIcon icon;
    icon.Init(Table(), {50, 60}, 0, 1102, 1103, true);
    EXPECT_TRUE(gInvalid.empty()); // set-up invalidates nothing
    // Opaque: index 0 of the normal picture is drawn too.
    icon.Draw(page(), all);
    EXPECT_EQ(page().GetPixelXY(50, 60), 0);
    EXPECT_EQ(page().GetPixelXY(51, 60), 60);
    icon.Toggle();
    EXPECT_EQ(icon.GetState(), 1);
    ASSERT_EQ(gInvalid.size(), 1u);
    // Right and bottom are exclusive: 50 + 10 = 60 and 60 + 8 = 68.
    EXPECT_EQ(gInvalid[0], (SRect{50, 60, 60, 68}));
    icon.Draw(page(), all);
    EXPECT_EQ(page().GetPixelXY(50, 60), 61);
    icon.Toggle();
    EXPECT_EQ(icon.GetState(), 0);
    // Drops the rectangles from the toggles, so that the count below belongs to SetState alone,
    // which reports twice where Toggle reports once.
    gInvalid.clear();
    icon.SetState(1); // before and after
    EXPECT_EQ(gInvalid.size(), 2u);
}

TEST_F(Icons, AHiddenIconIsNeitherDrawnNorHitAndClearingInvalidatesNothing)
{
    CCorIcon icon;
    icon.Init(Table(), {50, 60}, 0, 1102, 1103, false);
    icon.Draw(page(), all);
    EXPECT_EQ(page().GetPixelXY(55, 65), 5);
    EXPECT_FALSE(icon.HitTest({55, 65}));
    icon.SetVisible(true);
    EXPECT_EQ(gInvalid.size(), 1u);
    EXPECT_TRUE(icon.HitTest({55, 65}));
    // Removes the rectangle that SetVisible reported; otherwise the check after Clear would fail.
    gInvalid.clear();
    icon.Clear();
    EXPECT_TRUE(gInvalid.empty());
    EXPECT_FALSE(icon.IsVisible());
    EXPECT_FALSE(icon.HitTest({55, 65}));
}

TEST_F(Icons, APictureWithAnOriginIsDrawnAndHitAtThePositionLessTheOrigin)
{
    CCorIcon icon;
    icon.Init(Table(), {100, 100}, 0, 1104, 1104, true);
    icon.Draw(page(), all);
    // The origin (2, 3) moves the top-left to (98, 97), so the 6 x 4 picture covers columns 98 to
    // 103 and rows 97 to 100. The checks take two opposite corners and the first pixels beyond the
    // right and bottom edges.
    EXPECT_EQ(page().GetPixelXY(98, 97), 62);
    EXPECT_EQ(page().GetPixelXY(103, 100), 62);
    EXPECT_EQ(page().GetPixelXY(104, 100), 5);
    EXPECT_EQ(page().GetPixelXY(98, 101), 5);
    EXPECT_TRUE(icon.HitTest({98, 97}));
    EXPECT_FALSE(icon.HitTest({104, 100}));
    icon.Invalidate();
    ASSERT_EQ(gInvalid.size(), 1u);
    EXPECT_EQ(gInvalid[0], (SRect{100, 100, 106, 104})); // the origin is not taken off
    // A dirty rectangle in the test area but off the picture writes nothing.
    page().FillBits(5);
    // The page is filled again because the earlier draw left 62 there. The rectangle ends before
    // column 97, and the picture starts at column 98.
    CDirtyRectList corner(640, 480);
    corner.Add({94, 96, 97, 100});
    icon.Draw(page(), corner);
    EXPECT_EQ(page().GetPixelXY(98, 97), 5);
}

TEST_F(Icons, RemappedPicturesAreKeptFromPurgingAndRemappedOnlyOnce)
{
    CPalResItem from(0), to(0);
    uint8_t up[768] = {}, down[768] = {};
    // Only red is set, rising in one palette and falling in the other, so each colour occurs once
    // in both. Index 60 has red 60, which the other palette holds at index 195.
    for (int i = 0; i < 256; ++i) {
        up[3 * i] = static_cast<uint8_t>(i);
        down[3 * i] = static_cast<uint8_t>(255 - i);
    }
    from.GetPalette().MakeFromRGB(up);
    to.GetPalette().MakeFromRGB(down);
    CCorIcon icon;
    icon.Init(Table(), {0, 0}, 0, 1102, 1103, true);
    CSprite* normal = icon.GetNormalSprite();
    // Set beforehand, so the test can see the flag go to 0 while the picture is remapped and come
    // back to 1 afterwards.
    normal->SetPurgeable(1);
    icon.RemapPalette(from, to, true);
    EXPECT_TRUE(icon.IsRemapped());
    EXPECT_EQ(normal->IsPurgeable(), 0);
    // Byte 1 is used because the left column of 1102 is index 0; this one started as 60. Mapping
    // it a second time would turn 195 back into 60.
    const uint8_t mapped = normal->Bits()[1];
    EXPECT_EQ(mapped, 255 - 60);
    icon.RemapPalette(from, to, true); // a second set-up does not spoil them
    EXPECT_EQ(normal->Bits()[1], mapped);
    // Undoing takes the palettes in the opposite order, with false as the last argument.
    icon.RemapPalette(to, from, false);
    EXPECT_EQ(normal->Bits()[1], 60);
    EXPECT_EQ(normal->IsPurgeable(), 1);
}

TEST_F(Icons, TheControlBarPlacesTheModulesIconsAndOnlyTheExitIconShows)
{
    CControlBar bar;
    CControlBar::SAllowed allowed;
    allowed.middle = true;
    allowed.print = true;
    bar.SetUp(Table(), 1, false, allowed, 640, 480, nullptr, nullptr);
    EXPECT_TRUE(bar.Get(CControlBar::kExit).IsVisible());
    EXPECT_EQ(bar.Get(CControlBar::kExit).GetPosition().x, 6);
    EXPECT_EQ(bar.Get(CControlBar::kExit).GetPosition().y, 441);
    EXPECT_EQ(bar.Get(CControlBar::kExit).GetNormalSprite(), Table().GetSprite(1102, false));
    // Being allowed is not enough to show this icon: SetUp gives it its position but leaves it
    // hidden.
    EXPECT_FALSE(bar.Get(CControlBar::kMiddle).IsVisible());
    EXPECT_EQ(bar.Get(CControlBar::kMiddle).GetPosition().x, 528);
    EXPECT_EQ(bar.Get(CControlBar::kPrint).GetPosition().x, 602);
    bar.TakeDown(nullptr, nullptr);
    EXPECT_FALSE(bar.Get(CControlBar::kExit).IsVisible());
    // The home module shows its exit icon only when the setting allows it.
    allowed.exit = false;
    bar.SetUp(Table(), 1, true, allowed, 640, 480, nullptr, nullptr);
    EXPECT_FALSE(bar.Get(CControlBar::kExit).IsVisible());
}

} // namespace
