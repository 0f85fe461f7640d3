// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the engine core asks of the display engine's sprite table: making a
// sprite, its size and its pixel rows. The sprite table lives in the
// display library, which builds on this one, and connects itself here;
// without it every sprite is invalid (size 0, no pixels) and none can be
// made.
#include <cstdint>

class CSpriteTablePort {
public:
    static constexpr int16_t kNoNewSprite = -1;

    virtual ~CSpriteTablePort() = default;
    // A new sprite with zeroed pixels; its id, or kNoNewSprite when none can
    // be made (0 is a sprite's local index like any other).
    virtual int16_t CreateSprite(int16_t width, int16_t height, bool transparent) = 0;
    virtual void DeleteSprite(int16_t sprite) = 0;
    // False (and 0 x 0) for an invalid sprite.
    virtual bool GetSpriteSize(int16_t sprite, int16_t* width, int16_t* height) = 0;
    // Bytes from one pixel row to the next (the width rounded up to 4); -1
    // for an invalid sprite.
    virtual int32_t GetSpriteRowBytes(int16_t sprite) = 0;
    // The pixels, top row first, locked until ReleaseSpriteBits; null when
    // the sprite has none.
    virtual uint8_t* GetSpriteBits(int16_t sprite) = 0;
    virtual void ReleaseSpriteBits(int16_t sprite) = 0;
};

// The sprite table the engine uses (null: none).
void SetSpriteTablePort(CSpriteTablePort* port);
CSpriteTablePort* GetSpriteTablePort();
