// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a page needs of a sprite to draw it: its pixels (one byte each, top
// row first, each row taking the row bytes), its size, its origin and
// whether index 0 is transparent. Sprites are this and more.
#include <cstdint>

#include "Engine/Display/SRect.h"

class CSpriteImage {
public:
    virtual ~CSpriteImage() = default;
    // The pixels are in memory (loading them when they are not); false
    // when they cannot be had.
    virtual bool EnsureLoaded() = 0;
    virtual const uint8_t* GetSpriteBits() const = 0;
    virtual int32_t GetSpriteWidth() const = 0;
    virtual int32_t GetSpriteHeight() const = 0;
    virtual int32_t GetSpriteRowBytes() const = 0;
    virtual SPoint GetSpriteOrigin() const = 0;
    virtual bool IsSpriteTransparent() const = 0;
};
