// SPDX-License-Identifier: GPL-3.0-or-later
// Sprites drawn into pages: origin, transparency, clipping and mapping.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "DisplayFixture.h"
#include "Engine/Display/CDirtyRectList.h"
#include "Engine/Display/COffScreen.h"

namespace {

using namespace displaytest;

// Draws sprites into pages and compares the page, pixel by pixel, with a result worked out here in
// the plainest way. The fixture tests share a 40 x 30 page filled with 0xAA; Expect computes what
// it should hold and Pixels reads what it does hold. The random test leaves the fixture aside: it
// makes its own larger page for each trial, fills it with a pattern that depends on position, and
// does the same reckoning inside its loop. In both, InitDIBSystem runs before a page is created.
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
        // Pixels that no rule below lets the sprite reach keep the fill value. The test sprites
        // and their mapped values never produce 0xAA, so a missing pixel cannot pass for a drawn
        // one.
        std::vector<uint8_t> want(40 * 30, 0xAA);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const int sx = x - left, sy = y - top;
                // Right and bottom edges are exclusive, for the sprite and the clip alike. The
                // loops visit page pixels only, so a clip reaching past the page needs no cutting
                // here.
                if (sx < 0 || sy < 0 || sx >= w || sy >= h || x < clip.left || y < clip.top || x >= clip.right ||
                    y >= clip.bottom)
                    continue;
                const uint8_t p = pixels[static_cast<size_t>(sy * w + sx)];
                // Tested before the table is applied: index 0 is skipped in a transparent sprite,
                // but goes through table[0] in an opaque one.
                if (transparent && p == 0)
                    continue;
                want[static_cast<size_t>(y * 40 + x)] = table ? table[p] : p;
            }
        return want;
    }
    // Reads through GetPixelXY, so the result is packed at 40 a row, the layout of Expect,
    // whatever row length the page uses.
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

// Every fifth pixel is 0 and the others hold their own index, so a misplaced pixel shows. Keep w *
// h to 256 or less: beyond that the index no longer fits a byte and values repeat. With a width of
// 5 the zeros fill the left column.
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
        // Read only when `clipped` is set; the other cases expect the whole page as their limit.
        // In the half-clipped case the sprite covers columns 10 to 16 and the clip ends at 14, so
        // 4 of its 7 columns are drawn.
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
        // The sprite carries the origin (5, 7) in every case, so those without `useOrigin` also
        // prove that it is left out. With it, {12, 14} becomes a top-left of (7, 7).
        TestSprite sprite(w, h, pixels, {5, 7}, c.transparent);
        this->page.FillBits(0xAA);
        // `this->` is needed because the local rectangle `page` hides the fixture's page.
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
    // Covers columns 95 to 100 and rows 93 to 100. Its last pixel falls on (100, 100), where the
    // sprite before it left a 9, so reading 4 there shows that the second draw reached its far
    // corner.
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
    // The clip leaves page columns 2 and 3. Column 2 is the sprite's all-zero left column, so an
    // opaque mapped draw must fill it with table[0], 0x77; the top pixel of column 3 is index 1
    // and becomes 254.
    page.BltSpriteClippedMapped(opaque, {2, 2}, {0, 0, 4, 40}, table, false);
    EXPECT_EQ(Pixels(), Expect(2, 2, 5, 4, pixels, false, {0, 0, 4, 40}, table));
    // An all-zero transparent sprite leaves the page as it was.
    page.FillBits(0xAA);
    TestSprite empty(6, 6, std::vector<uint8_t>(36, 0), {}, true);
    page.BltSprite(empty, {1, 1}, false);
    EXPECT_EQ(Pixels(), std::vector<uint8_t>(40 * 30, 0xAA));
    // A sprite without its pixels is skipped.
    TestSprite missing(3, 3, std::vector<uint8_t>(9, 5));
    // Had it been drawn, (0, 0) would read 5.
    missing.loadable = false;
    page.BltSprite(missing, {0, 0}, false);
    EXPECT_EQ(page.GetPixelXY(0, 0), 0xAA);
}

// A transparent sprite with rows of any length, the bytes past its width
// not 0 (so drawing one of them shows).
class PaddedSprite : public CSpriteImage {
public:
    // `bits` must hold rowBytes * height bytes, and rowBytes must be at least the width; nothing
    // checks either. Unlike the usual padding to 4 bytes, any row length will do, so a drawing
    // routine that works out the row length from the width reads the wrong pixels.
    PaddedSprite(int width, int height, int rowBytes, std::vector<uint8_t> bits, SPoint origin)
        : mWidth(width), mHeight(height), mRowBytes(rowBytes), mOrigin(origin), mBits(std::move(bits))
    {
    }
    bool EnsureLoaded() override { return true; }
    const uint8_t* GetSpriteBits() const override { return mBits.data(); }
    int32_t GetSpriteWidth() const override { return mWidth; }
    int32_t GetSpriteHeight() const override { return mHeight; }
    int32_t GetSpriteRowBytes() const override { return mRowBytes; }
    SPoint GetSpriteOrigin() const override { return mOrigin; }
    bool IsSpriteTransparent() const override { return true; }

private:
    int mWidth, mHeight, mRowBytes;
    SPoint mOrigin;
    std::vector<uint8_t> mBits;
};

// Random transparent sprites (any size, row length, origin and share of
// transparent pixels, 0 to 100 %) drawn anywhere, partly off the page too,
// through a random clip rectangle and random dirty rectangles, plain and
// mapped: the page holds, pixel for pixel, what drawing one pixel at a time
// gives.
TEST(OffScreenRandomTest, TransparentSpritesInDirtyRectanglesMatchThePixelByPixelDrawing)
{
    InitDIBSystem("", true, 0);
    constexpr int kPageW = 203, kPageH = 97;
    // The fixed seed makes a run repeatable, so the trial number in a failure message leads back
    // to the same sprite.
    std::mt19937 random(71);
    auto any = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    uint8_t table[256];
    // 37 is odd, so the 256 entries are all different modulo 256 (index 1 gives 48, index 5 gives
    // 196) until entry 0 is replaced.
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(i * 37 + 11);
    table[0] = 0x55;
    FaultCounter faults; // sprites reaching off the page are cut, and reported
    for (int trial = 0; trial < 400; ++trial) {
        SCOPED_TRACE(trial);
        const int w = any(1, 150), h = any(1, 40), rowBytes = w + any(0, 9);
        // Goes through 0, 10, up to 100 and starts again: trial 10 is wholly transparent, trial 11
        // has no transparent pixel.
        const int zeroPercent = trial % 11 * 10;
        // The loop below overwrites only the first w bytes of each row, which leaves 0xEE in the
        // padding.
        std::vector<uint8_t> bits(static_cast<size_t>(rowBytes * h), 0xEE);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                bits[static_cast<size_t>(y * rowBytes + x)] =
                    any(0, 99) < zeroPercent ? 0 : static_cast<uint8_t>(any(1, 255));
        const SPoint origin{any(0, w), any(0, h)};
        PaddedSprite sprite(w, h, rowBytes, bits, origin);
        const SPoint at{any(-60, kPageW + 20), any(-30, kPageH + 10)};
        const bool useOrigin = trial % 2 == 0;
        // The cycles of 2, 3 and 11 share no factor, so every mix of origin, mapping and
        // transparency comes up once in 66 trials.
        const uint8_t* map = trial % 3 == 0 ? table : nullptr;
        // The edges are drawn independently, so the right may lie left of the left edge. Such a
        // clip is empty, and the test below then expects an untouched page.
        const SRect clip{any(-20, kPageW), any(-20, kPageH), any(0, kPageW + 20), any(0, kPageH + 20)};
        CDirtyRectList dirty(kPageW, kPageH);
        for (int k = any(1, 6); k > 0; --k) {
            // The top-left is always on the page, but the far corner may lie well past it: 202 +
            // 120 = 322 on a page 203 wide.
            const int l = any(0, kPageW - 1), t = any(0, kPageH - 1);
            dirty.Add({l, t, l + any(1, 120), t + any(1, 60)});
        }

        COffScreen page;
        page.Create(kPageW, kPageH, nullptr);
        FillPattern(page);
        page.BltSpriteInDirty(sprite, at, clip, dirty, map, useOrigin);

        const int left = at.x - (useOrigin ? origin.x : 0), top = at.y - (useOrigin ? origin.y : 0);
        for (int y = 0; y < kPageH; ++y)
            for (int x = 0; x < kPageW; ++x) {
                uint8_t want = Pattern(x, y);
                const int sx = x - left, sy = y - top;
                bool inDirty = false;
                // Walks the list itself rather than the rectangles that were added, so the
                // expected result follows whatever form the list keeps them in. A pixel under
                // several rectangles counts once.
                for (const SRect& d : dirty)
                    inDirty = inDirty || (x >= d.left && x < d.right && y >= d.top && y < d.bottom);
                if (inDirty && sx >= 0 && sy >= 0 && sx < w && sy < h && x >= clip.left && x < clip.right &&
                    y >= clip.top && y < clip.bottom) {
                    // Indexed by rowBytes, not by w, since the rows are padded.
                    const uint8_t p = bits[static_cast<size_t>(sy * rowBytes + sx)];
                    if (p != 0)
                        want = map ? map[p] : p;
                }
                ASSERT_EQ(page.GetPixelXY(x, y), want) << "at (" << x << ", " << y << "), sprite " << w << " x "
                                                       << h << " (" << rowBytes << " a row), " << zeroPercent
                                                       << "% transparent" << (map ? ", mapped" : "");
            }
    }
}

} // namespace
