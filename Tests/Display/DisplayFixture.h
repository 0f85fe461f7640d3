// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small fixtures of the display tests: bitmaps filled with a known
// pattern, a plain sprite, and a counter of the caller-fault reports.
#include <cstdint>
#include <vector>

#include "Engine/Display/CDibG.h"
#include "Engine/Display/COffScreen.h"
#include "Engine/Display/CSpriteImage.h"
#include "Engine/Display/DisplayFaults.h"

namespace displaytest {

// Pixel (x, y) of a pattern that differs at every place and is never 0.
inline uint8_t Pattern(int x, int y) { return static_cast<uint8_t>(1 + (x * 7 + y * 13) % 251); }

inline void FillPattern(CDibG& dib)
{
    for (int y = 0; y < dib.GetHeight(); ++y)
        for (int x = 0; x < dib.GetWidth(); ++x)
            dib.SetPixelXY(x, y, Pattern(x, y));
}

// A sprite from rows given top first.
class TestSprite : public CSpriteImage {
public:
    TestSprite(int width, int height, std::vector<uint8_t> pixels, SPoint origin = {}, bool transparent = false)
        : mWidth(width), mHeight(height), mRowBytes((width + 3) & ~3), mOrigin(origin), mTransparent(transparent)
    {
        mBits.assign(static_cast<size_t>(mRowBytes) * height, 0xEE); // padding never drawn
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                mBits[static_cast<size_t>(y * mRowBytes + x)] = pixels[static_cast<size_t>(y * width + x)];
    }
    bool EnsureLoaded() override { return loadable; }
    const uint8_t* GetSpriteBits() const override { return loadable ? mBits.data() : nullptr; }
    int32_t GetSpriteWidth() const override { return mWidth; }
    int32_t GetSpriteHeight() const override { return mHeight; }
    int32_t GetSpriteRowBytes() const override { return mRowBytes; }
    SPoint GetSpriteOrigin() const override { return mOrigin; }
    bool IsSpriteTransparent() const override { return mTransparent; }
    bool loadable = true;

private:
    int mWidth, mHeight, mRowBytes;
    SPoint mOrigin;
    bool mTransparent;
    std::vector<uint8_t> mBits;
};

// Counts the reports of blocks a caller let reach outside a bitmap.
class FaultCounter {
public:
    FaultCounter() : mPrevious(display::SetCallerFaultHook(&Count)) { Reports() = 0; }
    ~FaultCounter() { display::SetCallerFaultHook(mPrevious); }
    static int& Reports()
    {
        static int count = 0;
        return count;
    }

private:
    static void Count(const char*) { ++Reports(); }
    display::CallerFaultHook mPrevious;
};

} // namespace displaytest
