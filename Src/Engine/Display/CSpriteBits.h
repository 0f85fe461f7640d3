// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A sprite's pixels taken from the sprite table for the length of one call:
// GetSpriteBits when made, ReleaseSpriteBits when it goes. A sprite that is
// absent, has no pixels or has rows shorter than its width gives an invalid
// block, and every pixel routine then does nothing.
#include <cstdint>

#include "Engine/Display/SPixelBlock.h"

class CSpriteBits {
public:
    explicit CSpriteBits(int16_t sprite);
    ~CSpriteBits();
    CSpriteBits(const CSpriteBits&) = delete;
    CSpriteBits& operator=(const CSpriteBits&) = delete;

    bool IsValid() const { return mBlock.IsValid(); }
    const SPixelBlock& Block() const { return mBlock; }
    int16_t Sprite() const { return mSprite; }

    // For calls that run the engine tick while they hold the pixels: the
    // tick may delete the sprite or give it other pixels. Takes the pixels
    // again; false (and an invalid block from then on) when the sprite is
    // gone or its size or rows have changed, so nothing is written through
    // the address taken before.
    bool Refetch();

private:
    void Take();
    void Release();

    int16_t mSprite;
    SPixelBlock mBlock;
    bool mTaken = false;
};
