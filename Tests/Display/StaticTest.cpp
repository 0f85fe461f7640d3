// SPDX-License-Identifier: GPL-3.0-or-later
// Statics: keep-under copies that give back exactly what was below, also
// under later overlapping statics; the table limit; colour maps; hit
// tests that look at the bounds before any pixel; the index list.
#include <gtest/gtest.h>

#include "Engine/Display/CCorStaticAry.h"
#include "Engine/Display/CIndexList.h"
#include "Engine/Display/SpriteCalls.h"
#include "DisplayFixture.h"
#include "SpriteFixture.h"

namespace {

using displaytest::Pixels;

class Statics : public displaytest::SpriteFixture {
protected:
    void SetUp() override
    {
        resfile::CResFileWriter writer;
        // A: 40 x 30 of index 100 with a transparent hole at its centre.
        writer.Add(restag::kSPR, 1010,
                   spriteres::EncodeSprite(40, 30, Pixels(40, 30, [](int x, int y) {
                                               return x >= 18 && x < 22 && y >= 13 && y < 17 ? 0 : 100;
                                           }),
                                           false));
        // B: 30 x 30 of index 120.
        writer.Add(restag::kSPR, 1011, spriteres::EncodeSprite(30, 30, Pixels(30, 30, [](int, int) { return 120; }), true));
        // C: 8 x 8 whose left column is opaque, the rest index 0.
        writer.Add(restag::kSPR, 1012,
                   spriteres::EncodeSprite(8, 8, Pixels(8, 8, [](int x, int) { return x == 0 ? 130 : 0; }), false));
        writer.Add(displaytest::kHotSpots, 1000, spriteres::EncodeHotSpots({{1012, 10, 5}}));
        Open(writer);
        Table().LoadSpriteHotSpots(1000);
        displaytest::FillPattern(Background());
        original = Snapshot();
    }
    COffScreen& Background() { return display.GetBackgroundPage(); }
    std::vector<uint8_t> Snapshot()
    {
        std::vector<uint8_t> v;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                v.push_back(Background().GetPixelXY(x, y));
        return v;
    }
    uint8_t Original(int x, int y) const { return original[static_cast<size_t>(y) * 640 + x]; }
    std::vector<uint8_t> original;
};

TEST_F(Statics, KeepUnderGivesBackWhatWasBelowAlsoUnderLaterOverlappingStatics)
{
    const int16_t a = AddStatic(10, 100, 100, 1);
    const int16_t b = AddStatic(11, 120, 110, 1);
    ASSERT_EQ(a, 1);
    ASSERT_EQ(b, 2);
    EXPECT_EQ(Background().GetPixelXY(100, 100), 100);
    EXPECT_EQ(Background().GetPixelXY(119, 114), Original(119, 114)); // A's hole
    EXPECT_EQ(Background().GetPixelXY(125, 115), 120);                // B over A

    // Taking A away restores the background under it and draws B again.
    RemoveStatic(a);
    for (int y = 100; y < 130; ++y)
        for (int x = 100; x < 140; ++x) {
            const bool underB = x >= 120 && x < 150 && y >= 110 && y < 140;
            ASSERT_EQ(Background().GetPixelXY(x, y), underB ? 120 : Original(x, y)) << x << "," << y;
        }
    EXPECT_FALSE(display.GetDirtyList()->IsEmpty());
    // B now keeps the restored pixels: removing it leaves the plain page.
    RemoveStatic(b);
    EXPECT_EQ(Snapshot(), original);
    EXPECT_EQ(CountStatics(), 0);

    // Without keep-under the picture stays until the backdrop is drawn again.
    const int16_t c = AddStatic(11, 300, 300, 0);
    RemoveStatic(c);
    EXPECT_EQ(Background().GetPixelXY(310, 310), 120);
    RemoveStatic(c); // a free slot: only traced
}

TEST_F(Statics, KeepUnderAtTheScreenEdgesKeepsInsideThePage)
{
    const int16_t a = AddStatic(10, -20, -10, 1);
    const int16_t b = AddStatic(11, 625, 465, 1);
    EXPECT_EQ(Background().GetPixelXY(0, 0), 100);
    EXPECT_EQ(Background().GetPixelXY(639, 479), 120);
    RemoveStatic(b);
    RemoveStatic(a);
    EXPECT_EQ(Snapshot(), original);
}

TEST_F(Statics, PositionsTheTableLimitAndAFullTable)
{
    // The sprite's origin (10, 5) is taken off the anchor.
    const int16_t c = AddStatic(12, 100, 50, 0);
    EXPECT_EQ(GetStaticX(c), 90);
    EXPECT_EQ(GetStaticY(c), 45);
    EXPECT_EQ(GetStaticX(0), 0);
    int16_t id = 0, x = 0, y = 0;
    EXPECT_EQ(GetNextStatic(1, &id, &x, &y), 1);
    EXPECT_EQ(id, 1012);
    EXPECT_EQ(x, 90);
    // A static without a picture takes a slot but is never drawn.
    EXPECT_GT(AddStatic(2, 0, 0, 1), 0);
    EXPECT_EQ(GetNextStatic(1, &id, &x, &y), 0);
    while (CountStatics() < 100)
        ASSERT_GT(AddStatic(11, 500, 400, 0), 0);
    // The 101st: refused, and nothing drawn that could never be taken away.
    const uint8_t before = Background().GetPixelXY(5, 5);
    EXPECT_EQ(AddStatic(11, 0, 0, 1), 0);
    EXPECT_EQ(Background().GetPixelXY(5, 5), before);
    EXPECT_EQ(CountStatics(), 100);
    RemoveAllStatics();
    EXPECT_EQ(CountStatics(), 0);
}

TEST_F(Statics, ColourMapsShiftByTheBaseAndIgnorePairsPastTheEnd)
{
    resfile::CResFileWriter writer;
    // Index 10 (logical 0) and index 250 pixels side by side.
    CCorStatic s;
    CSprite* sprite = Table().GetSprite(1011, true);
    ASSERT_NE(sprite, nullptr);
    s.Init(Table(), {0, 0}, 1011, false, nullptr);
    const uint8_t pairs[] = {4, 0, /*{0,5}*/ 0, 5, /*{110,1}*/ 110, 1, /*{250,0}*/ 250, 0, /*{0,250}*/ 1, 250};
    s.SetColorMapPairs(pairs, 10);
    const uint8_t* map = s.GetColorMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map[10], 15);
    EXPECT_EQ(map[120], 11);
    EXPECT_EQ(map[11], 11);   // {1, 250}: 260 is past the end, ignored
    EXPECT_EQ(map[255], 255); // {250, 0}: 260 is past the end, ignored
    s.DrawInto(display.GetWorkPage(), {0, 0, 640, 480});
    EXPECT_EQ(display.GetWorkPage().GetPixelXY(3, 3), 11);
    s.SetColorMapPairs(nullptr, 10);
    EXPECT_EQ(s.GetColorMap(), nullptr);
}

TEST_F(Statics, FindAndHitTestsLookAtTheBoundsFirst)
{
    const int16_t a = AddStatic(10, 100, 100, 0);
    CCorStaticAry& statics = *display.GetStaticArray();
    EXPECT_EQ(statics.FindAt({100, 100}), a - 1);
    EXPECT_EQ(statics.FindAt({119, 114}), -1); // the hole
    for (SPoint p : {SPoint{99, 100}, SPoint{140, 100}, SPoint{100, 130}, SPoint{-5000, -5000}, SPoint{30000, 99}})
        EXPECT_EQ(statics.FindAt(p), -1) << p.x << "," << p.y;
    // No module takes the click: nothing is taken on either pass.
    EXPECT_FALSE(statics.ClickAt({97, 100}, true));
    EXPECT_FALSE(statics.ClickAt({-30000, -30000}, true));
    // Half of the rectangle or half of the picture.
    CRect16 half(100, 100, 120, 130);
    EXPECT_EQ(FindStaticInRect(&half), a);
    CRect16 small(0, 0, 4, 4);
    EXPECT_EQ(FindStaticInRect(&small), 0);
    CRect16 empty(0, 0, 0, 0);
    EXPECT_EQ(FindStaticInRect(&empty), a); // 0 is not below half of 0
}

TEST_F(Statics, ASpriteDeletedUnderAStaticIsRedrawnFromTheHeldCopy)
{
    const int16_t b = AddStatic(11, 200, 200, 1);
    DeleteSprite(11);
    // The static still holds it and draws it.
    display.GetStaticArray()->GetItem(b - 1)->DrawInto(display.GetWorkPage(), {0, 0, 640, 480});
    EXPECT_EQ(display.GetWorkPage().GetPixelXY(205, 205), 120);
    RemoveStatic(b);
    EXPECT_EQ(Background().GetPixelXY(205, 205), Original(205, 205));
}

TEST(IndexList, ChainsNewestFirstAndReusesFreedNodes)
{
    CIndexList list;
    ASSERT_TRUE(list.Init(3));
    int items[4];
    EXPECT_EQ(list.AddHead(&items[0]), 0);
    EXPECT_EQ(list.AddHead(&items[1]), 1);
    EXPECT_EQ(list.AddHead(&items[2]), 2);
    EXPECT_EQ(list.AddHead(&items[3]), -1);
    EXPECT_EQ(list.First(), 2);
    EXPECT_EQ(list.Last(), 0);
    EXPECT_EQ(list.Next(2), 1);
    EXPECT_EQ(list.Prev(0), 1);
    list.Free(1);
    EXPECT_EQ(list.Next(2), 0);
    EXPECT_EQ(list.Next(1), -1); // a free node has no neighbours
    EXPECT_EQ(list.AddHead(&items[3]), 1);
    EXPECT_EQ(list.First(), 1);
    list.Free(7); // outside: nothing
    EXPECT_FALSE(list.Init(0));
}

} // namespace
