// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A picture that does not move: drawn once into the background page. It
// may keep a copy of the pixels it covers, so that it can be taken away
// again without redrawing the backdrop, and may draw through a colour map.
// It holds its sprite, so the sprite outlives any deletion while shown.
#include <cstdint>
#include <memory>

#include "Engine/Display/COffScreen.h"
#include "Engine/Display/CSprite.h"
#include "Engine/Display/SRect.h"

class CSpriteHash;

class CCorStatic {
public:
    CCorStatic() : mSerial(NextSerial()) {}
    ~CCorStatic() { Clear(); }
    CCorStatic(const CCorStatic&) = delete;
    CCorStatic& operator=(const CCorStatic&) = delete;

    // Anchor point (screen pixels), full sprite id, keep-under flag.
    void Init(CSpriteHash& table, SPoint anchor, int32_t spriteId, bool keepUnder, CPalId* palette);
    void SetSprite(CSpriteHash& table, int32_t spriteId);
    void SetTransparent(bool on);
    // A pair list: int16 count, then count pairs of bytes {from, to}; null
    // drops the map. Pairs that would reach past index 255 are ignored.
    void SetColorMapPairs(const uint8_t* pairs, int32_t base);
    const uint8_t* GetColorMap() const { return mColorMap.get(); }
    void DrawInto(COffScreen& page, const SRect& rect);
    void SaveUnder(const COffScreen& page);
    // Copies the kept pixels back; the rectangle they cover (empty without
    // an under page).
    SRect RestoreUnderPixels(COffScreen& page);
    void CopyPageIntoUnder(const COffScreen& page, const SRect& area);
    bool HitTest(int32_t x, int32_t y) const;
    bool IntersectsRect(const SRect& r) const;
    // A visible pixel at the screen point (bounds tested first).
    bool HasPixelAt(int32_t x, int32_t y);
    bool OnClick(int32_t x, int32_t y);
    void Clear();
    // No picture any more; the hold on the sprite is let go.
    void Reset()
    {
        Clear();
        mSprite.Reset(nullptr);
        mSpriteId = 0;
        mX = mY = 0;
        mSlot = -1;
    }

    SRect GetBounds() const;
    SRect UnderRect(int32_t pageWidth, int32_t pageHeight) const;
    CSprite* GetSprite() const { return mSprite.Get(); }
    int32_t GetSpriteId() const { return mSpriteId; }
    int32_t GetX() const { return mX; }
    int32_t GetY() const { return mY; }
    int32_t GetSlot() const { return mSlot; }
    // Unique to this static for the run: a slot is used again once its
    // static is gone, so whoever remembers a slot tells its own static by
    // this number.
    uint64_t GetSerial() const { return mSerial; }
    void SetSlot(int32_t slot) { mSlot = slot; }
    bool HasUnderPage() const { return mUnder != nullptr; }
    bool KeepsUnder() const { return mKeepUnder; }

private:
    static uint64_t NextSerial()
    {
        static uint64_t last = 0;
        return ++last;
    }

    uint64_t mSerial;
    int32_t mX = 0;
    int32_t mY = 0;
    int32_t mSpriteId = 0;
    CSpriteRef mSprite;
    bool mKeepUnder = false;
    std::unique_ptr<uint8_t[]> mColorMap;
    std::unique_ptr<COffScreen> mUnder;
    int32_t mSlot = -1;
};
