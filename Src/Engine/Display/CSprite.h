// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An 8-bit picture of the engine: palette indices with a size, an origin
// (hot spot) and a transparency flag. Pixels come from an 'SPR' resource,
// loaded on first use and given back when memory runs short (the memory
// list), or are made in memory by the program.
//
// Whatever shows a sprite (a static, an animation, an icon, the drag
// image) holds it with Hold/LetGo. A sprite the table deletes while it is
// held leaves the table at once but lives on until its last holder lets
// go, so no holder is ever left pointing at freed memory.
#include <cstddef>
#include <cstdint>

#include "Engine/Core/CResItem.h"
#include "Engine/Display/CSpriteImage.h"
#include "Engine/Display/SRect.h"

class CPalResItem;
class CResMgr;

class CSprite : public CResItem, public CSpriteImage {
public:
    explicit CSprite(int32_t id);
    ~CSprite() override;

    // ---- memory item ----
    void* GetData() override;
    void SetData(void* data) override;
    void FreeMemory() override { Free(); }
    ResTag GetResourceTag() const override;
    // The pixels from the sprite's 'SPR' resource (origin unchanged).
    bool Load() override;
    // The same from the bytes of an 'SPR' resource; false, with the sprite
    // unchanged, when they are damaged.
    bool LoadBytes(const uint8_t* data, size_t size);
    bool LoadFrom(CResMgr* mgr);

    // ---- what a page draws ----
    bool EnsureLoaded() override;
    const uint8_t* GetSpriteBits() const override { return mBits; }
    int32_t GetSpriteWidth() const override { return mWidth; }
    int32_t GetSpriteHeight() const override { return mHeight; }
    int32_t GetSpriteRowBytes() const override { return mRowBytes; }
    SPoint GetSpriteOrigin() const override { return {mOriginX, mOriginY}; }
    bool IsSpriteTransparent() const override { return mTransparent != 0; }

    uint8_t* Bits() { return mBits; }
    int32_t GetByteSize() const { return mByteSize; }
    void SetOrigin(int32_t x, int32_t y) { mOriginX = x; mOriginY = y; }
    void SetTransparent(bool on) { mTransparent = on ? 1 : 0; }
    bool IsLoaded() const { return mLoaded != 0; }
    void SetLoaded(bool on) { mLoaded = on ? 1 : 0; }
    bool IsHeld() const { return mHeld != 0; }
    void SetHeld(bool on) { mHeld = on ? 1 : 0; }

    void Free();
    // Zeroed pixels of this size; not purgeable, loaded.
    bool Create(int32_t width, int32_t height);
    bool AddSprite(CSprite& source, int32_t x, int32_t y);
    static void CopyRect(uint8_t* dest, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destRowBytes,
                         const uint8_t* source, int32_t sourceRowBytes);
    static void CopyRectTransparent(uint8_t* dest, int32_t x, int32_t y, int32_t width, int32_t height,
                                    int32_t destRowBytes, const uint8_t* source, int32_t sourceRowBytes);
    bool ContainsPoint(SPoint p) const;
    bool IntersectsRect(const SRect& r) const;
    // The point is taken relative to the origin (pixel = point + origin).
    bool HitTest(SPoint p);
    // Placed at (origin x, origin y); reads only pixels inside the sprite.
    bool HasPixelsInRect(const SRect& r);
    void RemapPalette(const CPalResItem& from, const CPalResItem& to);

    // ---- holders ----
    void Hold() { ++mHolders; }
    // Deletes the sprite when it was deleted from its table meanwhile and
    // this was the last holder.
    void LetGo();
    int32_t HolderCount() const { return mHolders; }
    // The table let the sprite go while it was held.
    void MarkDeletePending() { mDeletePending = true; }
    bool IsDeletePending() const { return mDeletePending; }

private:
    void TakePixels(uint8_t* bits, int32_t width, int32_t height);
    static uint8_t* AllocatePixels(size_t size);
    static void FreePixels(uint8_t* bits);

    uint8_t* mBits = nullptr;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mOriginX = 0;
    int32_t mOriginY = 0;
    int32_t mRowBytes = 0;
    int32_t mByteSize = 0;
    int32_t mTransparent = 1;
    int32_t mLoaded = 0;
    int32_t mHeld = 0;
    int32_t mHolders = 0;
    bool mDeletePending = false;
};

// A counted hold on a sprite for as long as the holder lives.
class CSpriteRef {
public:
    CSpriteRef() = default;
    explicit CSpriteRef(CSprite* sprite) : mSprite(sprite) { if (mSprite) mSprite->Hold(); }
    CSpriteRef(const CSpriteRef& o) : CSpriteRef(o.mSprite) {}
    CSpriteRef& operator=(const CSpriteRef& o)
    {
        if (this != &o) Reset(o.mSprite);
        return *this;
    }
    ~CSpriteRef() { Reset(nullptr); }
    void Reset(CSprite* sprite)
    {
        if (sprite) sprite->Hold();
        CSprite* old = mSprite;
        mSprite = sprite;
        if (old) old->LetGo();
    }
    CSprite* Get() const { return mSprite; }
    CSprite* operator->() const { return mSprite; }
    explicit operator bool() const { return mSprite != nullptr; }

private:
    CSprite* mSprite = nullptr;
};
