// SPDX-License-Identifier: GPL-3.0-or-later
// Sprites drawn into pages: origin, transparency, clipping and mapping.
#include <gtest/gtest.h>

#include <vector>

#include "DisplayFixture.h"
#include "Engine/Display/COffScreen.h"

namespace {

using namespace displaytest;

struct OffScreenTest : ::testing::Test {
    OffScreenTest()
    {
        InitDIBSystem("", true, 0);
        page.Create(40, 30, nullptr);
        page.FillBits(0xAA);
    }
    // The sprite's pixel at page (x, y) when drawn with its top-left at
    // (left, top), or the page's own 0xAA.
    static std::vector<uint8_t> Expect(int left, int top, int w, int h, const std::vector<uint8_t>& pixels,
                                       bool transparent, SRect clip, const uint8_t* table = nullptr)
    {
        std::vector<uint8_t> want(40 * 30, 0xAA);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const int sx = x - left, sy = y - top;
                if (sx < 0 || sy < 0 || sx >= w || sy >= h || x < clip.left || y < clip.top || x >= clip.right ||
                    y >= clip.bottom)
                    continue;
                const uint8_t p = pixels[static_cast<size_t>(sy * w + sx)];
                if (transparent && p == 0)
                    continue;
                want[static_cast<size_t>(y * 40 + x)] = table ? table[p] : p;
            }
        return want;
    }
    std::vector<uint8_t> Pixels() const
    {
        std::vector<uint8_t> got(40 * 30);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                got[static_cast<size_t>(y * 40 + x)] = page.GetPixelXY(x, y);
        return got;
    }
    COffScreen page;
};

std::vector<uint8_t> SpritePixels(int w, int h)
{
    std::vector<uint8_t> p(static_cast<size_t>(w * h));
    for (int i = 0; i < w * h; ++i)
        p[static_cast<size_t>(i)] = static_cast<uint8_t>(i % 5 == 0 ? 0 : i);
    return p;
}

TEST_F(OffScreenTest, OriginTransparencyAndClippingAsATable)
{
    const SRect page{0, 0, 40, 30};
    struct Case {
        const char* name;
        SPoint at;
        bool useOrigin;
        bool transparent;
        bool clipped;
        SRect clip;
    } cases[] = {
        {"opaque at a point", {3, 4}, false, false, false, page},
        {"transparent at a point", {3, 4}, false, true, false, page},
        {"with its origin", {12, 14}, true, true, false, page},
        {"half clipped", {10, 10}, false, false, true, {0, 0, 14, 40}},
        {"clip misses", {10, 10}, false, false, true, {0, 0, 5, 5}},
        {"past the left edge", {-4, 2}, false, false, false, page},
        {"past the bottom right", {36, 27}, false, true, false, page},
        {"clip past the page", {30, 25}, false, false, true, {-100, -100, 100, 100}},
        {"wholly outside", {100, -50}, false, false, false, page},
    };
    const int w = 7, h = 6;
    const std::vector<uint8_t> pixels = SpritePixels(w, h);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaultCounter faults;
        TestSprite sprite(w, h, pixels, {5, 7}, c.transparent);
        this->page.FillBits(0xAA);
        if (c.clipped)
            this->page.BltSpriteClipped(sprite, c.at, c.clip, c.useOrigin);
        else
            this->page.BltSprite(sprite, c.at, c.useOrigin);
        const int left = c.at.x - (c.useOrigin ? 5 : 0), top = c.at.y - (c.useOrigin ? 7 : 0);
        EXPECT_EQ(Pixels(), Expect(left, top, w, h, pixels, c.transparent, c.clipped ? c.clip : page));
    }
    // The origin: a sprite with origin (5, 7) at (100, 100) starts at (95, 93).
    COffScreen big;
    big.Create(200, 200, nullptr);
    big.FillBits(0);
    TestSprite one(1, 1, {9}, {5, 7});
    big.BltSprite(one, {100, 100}, false);
    TestSprite dot(6, 8, std::vector<uint8_t>(48, 4), {5, 7});
    big.BltSprite(dot, {100, 100}, true);
    EXPECT_EQ(big.GetPixelXY(95, 93), 4);
    EXPECT_EQ(big.GetPixelXY(94, 93), 0);
    EXPECT_EQ(big.GetPixelXY(100, 100), 4);
}

TEST_F(OffScreenTest, MappedFormsTranslateWhatTheyDrawAndSkipIndexZero)
{
    uint8_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(255 - i);
    table[0] = 0x77; // must never be looked up for a transparent sprite
    const std::vector<uint8_t> pixels = SpritePixels(5, 4);
    TestSprite transparent(5, 4, pixels, {}, true);
    page.BltSpriteMapped(transparent, {2, 2}, table, false);
    EXPECT_EQ(Pixels(), Expect(2, 2, 5, 4, pixels, true, {0, 0, 40, 30}, table));
    page.FillBits(0xAA);
    TestSprite opaque(5, 4, pixels, {}, false);
    page.BltSpriteClippedMapped(opaque, {2, 2}, {0, 0, 4, 40}, table, false);
    EXPECT_EQ(Pixels(), Expect(2, 2, 5, 4, pixels, false, {0, 0, 4, 40}, table));
    // An all-zero transparent sprite leaves the page as it was.
    page.FillBits(0xAA);
    TestSprite empty(6, 6, std::vector<uint8_t>(36, 0), {}, true);
    page.BltSprite(empty, {1, 1}, false);
    EXPECT_EQ(Pixels(), std::vector<uint8_t>(40 * 30, 0xAA));
    // A sprite without its pixels is skipped.
    TestSprite missing(3, 3, std::vector<uint8_t>(9, 5));
    missing.loadable = false;
    page.BltSprite(missing, {0, 0}, false);
    EXPECT_EQ(page.GetPixelXY(0, 0), 0xAA);
}

} // namespace
