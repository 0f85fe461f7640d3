// SPDX-License-Identifier: GPL-3.0-or-later
// The order of the composition: the background under every dirty
// rectangle, then each layer over the last, each only inside the dirty
// rectangles; nothing outside them changes.
#include <gtest/gtest.h>

#include "Engine/Display/CDisplayEngine.h"
#include "Platform/Window.h"
#include "SpriteFixture.h"

namespace {

// A layer whose one object covers a rectangle in one colour; it draws the
// part inside the dirty rectangles, as every layer must.
class StubLayer : public CDisplayLayer {
public:
    StubLayer(SRect bounds, uint8_t colour) : mBounds(bounds), mColour(colour) {}
    void Draw(COffScreen& work, const CDirtyRectList& dirty) override
    {
        ++draws;
        for (const SRect& d : dirty) {
            const SRect r = IntersectRects(d, mBounds);
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    work.SetPixelXY(x, y, mColour);
        }
    }
    int draws = 0;

private:
    SRect mBounds;
    uint8_t mColour;
};

// A layer that asks for an update while it draws, as a callback or a sound
// service inside the composition may; it notes whether the dirty list
// still held the running update's rectangles afterwards.
class NestingLayer : public StubLayer {
public:
    NestingLayer(CDisplayEngine& display, SRect bounds, uint8_t colour) : StubLayer(bounds, colour), mDisplay(display) {}
    void Draw(COffScreen& work, const CDirtyRectList& dirty) override
    {
        StubLayer::Draw(work, dirty);
        const SRect late{300, 300, 310, 310};
        mDisplay.InvalRect(&late);
        mDisplay.UpdateDirty();
        listKept = mDisplay.GetDirtyList()->Intersects({0, 0, 100, 100}) &&
                   mDisplay.GetDirtyList()->Intersects(late);
    }
    bool listKept = false;

private:
    CDisplayEngine& mDisplay;
};

class Composition : public displaytest::SpriteFixture {
protected:
    void SetUp() override
    {
        resfile::CResFileWriter writer;
        Open(writer);
    }
};

TEST_F(Composition, LayersDrawInTheirOrderOnlyInsideTheDirtyRectangles)
{
    display.GetBackgroundPage().FillBits(50);
    display.GetWorkPage().FillBits(7); // what the window showed before
    // Each layer overlaps the one before it; the later one must win.
    StubLayer animations({10, 10, 60, 60}, 61), text({40, 40, 90, 90}, 62), icons({70, 70, 120, 120}, 63),
        drag({100, 100, 150, 150}, 64), scan({130, 130, 180, 180}, 65), spots({0, 0, 640, 480}, 66);
    display.SetLayer(ELayer::kAnimations, &animations);
    display.SetLayer(ELayer::kTextObjects, &text);
    display.SetLayer(ELayer::kIcons, &icons);
    display.SetLayer(ELayer::kDragImage, &drag);
    display.SetLayer(ELayer::kScanHighlight, &scan);
    display.SetLayer(ELayer::kSpotHighlights, &spots); // spot highlighting is off

    // Two overlapping dirty rectangles; the list keeps them as it merges.
    const SRect d1{0, 0, 100, 100}, d2{50, 50, 160, 160};
    display.InvalRect(&d1);
    display.InvalRect(&d2);
    display.UpdateScreen(display.GetDirtyList(), 5);

    auto inDirty = [&](int x, int y) {
        return (x >= 0 && x < 100 && y >= 0 && y < 100) || (x >= 50 && x < 160 && y >= 50 && y < 160);
    };
    auto expected = [&](int x, int y) -> uint8_t {
        // The union of the dirty list may be wider than the two rectangles
        // where it merged them; every place inside them must be composed.
        auto in = [&](int l, int t, int r, int b) { return x >= l && x < r && y >= t && y < b; };
        if (in(130, 130, 180, 180)) return 65;
        if (in(100, 100, 150, 150)) return 64;
        if (in(70, 70, 120, 120)) return 63;
        if (in(40, 40, 90, 90)) return 62;
        if (in(10, 10, 60, 60)) return 61;
        return 50;
    };
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            const uint8_t got = display.GetWorkPage().GetPixelXY(x, y);
            if (inDirty(x, y)) {
                ASSERT_EQ(got, expected(x, y)) << x << "," << y;
            }
        }
    // Far outside every dirty rectangle the page is as it was.
    EXPECT_EQ(display.GetWorkPage().GetPixelXY(170, 175), 7);
    EXPECT_EQ(display.GetWorkPage().GetPixelXY(639, 479), 7);
    EXPECT_EQ(spots.draws, 0);
    EXPECT_EQ(scan.draws, 1);
    EXPECT_TRUE(display.GetDirtyList()->IsEmpty());

    // A layer taken out draws no more; nothing dirty, nothing drawn.
    display.SetLayer(ELayer::kScanHighlight, nullptr);
    display.UpdateScreen(display.GetDirtyList(), 5);
    EXPECT_EQ(animations.draws, 1);
    display.InvalRect(static_cast<const SRect*>(nullptr));
    display.UpdateScreen(display.GetDirtyList(), 5);
    EXPECT_EQ(display.GetWorkPage().GetPixelXY(639, 479), 50);
    EXPECT_EQ(display.GetWorkPage().GetPixelXY(150, 150), 50); // the scan layer is gone
    EXPECT_EQ(animations.draws, 2);
}

TEST_F(Composition, TheBackdropGoesIntoTheBackgroundAndColoursAreAlwaysFound)
{
    EXPECT_EQ(CDisplayEngine::ColorOfKind(3), 0u);
    EXPECT_EQ(CDisplayEngine::ColorOfKind(14), 0xFFFFFFu);
    EXPECT_EQ(CDisplayEngine::ColorOfKind(-1), 0u);
    // Whatever the palette, an index in the range is the answer.
    for (uint32_t c : {0x000000u, 0xFFFFFFu, 0x123456u})
        for (auto [first, last] : {std::pair{10, 245}, std::pair{0, 0}, std::pair{-5, 400}, std::pair{30, 20}}) {
            const int32_t i = display.FindNearestPaletteIndex(c, first, last);
            EXPECT_GE(i, std::max(first, 0));
            EXPECT_LE(i, std::max(std::min(last, 255), std::max(first, 0)));
        }
}

TEST_F(Composition, AnUpdateAskedForInsideAnUpdateDoesNothingAndTheFrameStillShows)
{
    platform::Window window;
    ASSERT_TRUE(window.Create("Composition"));
    display.GetBackgroundPage().FillBits(50);
    NestingLayer nesting(display, {10, 10, 60, 60}, 61);
    display.SetLayer(ELayer::kAnimations, &nesting);
    const SRect d{0, 0, 100, 100};
    display.InvalRect(&d);
    display.UpdateDirty();
    display.SetLayer(ELayer::kAnimations, nullptr);
    EXPECT_EQ(nesting.draws, 1) << "the inner request composed nothing";
    EXPECT_TRUE(nesting.listKept) << "the inner request kept the list";
    // The running update still showed what it composed.
    EXPECT_EQ(window.Pixels()[20 * window.Pitch() + 20], 61);
    EXPECT_EQ(window.Pixels()[80 * window.Pitch() + 80], 50);
    EXPECT_TRUE(display.GetDirtyList()->IsEmpty());
}

} // namespace
