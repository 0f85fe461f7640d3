// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/CCorStatic.h"
#include "Engine/Display/ColorMap.h"

#include <algorithm>
#include <cstring>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Display/CSpriteHash.h"

// Places a still picture on a page, can keep the pixels it covers, and passes clicks on its
// visible pixels to the module. The stored position is the top left corner, the anchor less the
// sprite's origin, and the under page shares that corner, so page coordinates become under-page
// coordinates by subtracting mX and mY. Init only sets up and allocates: SaveUnder has to run
// before DrawInto, or RestoreUnderPixels would bring back the picture itself. An under page exists
// only when asked for and when the sprite has a size.
void CCorStatic::Init(CSpriteHash& table, SPoint anchor, int32_t spriteId, bool keepUnder, CPalId* palette)
{
    mSlot = -1;
    mColorMap.reset();
    mUnder.reset();
    mSpriteId = spriteId;
    mSprite.Reset(table.GetSprite(spriteId, true));
    mX = anchor.x;
    mY = anchor.y;
    if (CSprite* s = mSprite.Get()) {
        mX -= s->GetSpriteOrigin().x;
        mY -= s->GetSpriteOrigin().y;
    }
    mKeepUnder = keepUnder;
    if (keepUnder && mSprite && mSprite->GetSpriteWidth() > 0 && mSprite->GetSpriteHeight() > 0) {
        mUnder = std::make_unique<COffScreen>();
        mUnder->Create(mSprite->GetSpriteWidth(), mSprite->GetSpriteHeight(), palette);
    }
}

// Keeps the anchor fixed while the origin changes. With anchor (100, 80) and an old origin of (10,
// 5) the stored corner is (90, 75); adding the origin gives the anchor again, and a new origin of
// (20, 20) moves the corner to (80, 60). The old origin must be read before the reference is
// replaced.
void CCorStatic::SetSprite(CSpriteHash& table, int32_t spriteId)
{
    if (CSprite* old = mSprite.Get()) {
        mX += old->GetSpriteOrigin().x;
        mY += old->GetSpriteOrigin().y;
    }
    mSpriteId = spriteId;
    mSprite.Reset(table.GetSprite(spriteId, true));
    if (CSprite* s = mSprite.Get()) {
        mX -= s->GetSpriteOrigin().x;
        mY -= s->GetSpriteOrigin().y;
    }
}

// The flag is set on the sprite object itself, not kept in this static, so a later SetSprite does
// not carry it over to the new sprite.
void CCorStatic::SetTransparent(bool on)
{
    if (mSprite)
        mSprite->SetTransparent(on);
}

void CCorStatic::SetColorMapPairs(const uint8_t* pairs, int32_t base)
{
    if (!pairs) {
        mColorMap.reset();
        return;
    }
    // The map has one entry for each possible pixel byte; an existing buffer is filled again
    // rather than replaced.
    if (!mColorMap)
        mColorMap = std::make_unique<uint8_t[]>(256);
    FillColorMap(mColorMap.get(), pairs, base);
}

// Right and bottom are exclusive. Without a sprite the rectangle is empty, so hit and overlap
// tests fail by themselves.
SRect CCorStatic::GetBounds() const
{
    if (!mSprite)
        return {mX, mY, mX, mY};
    return {mX, mY, mX + mSprite->GetSpriteWidth(), mY + mSprite->GetSpriteHeight()};
}

void CCorStatic::DrawInto(COffScreen& page, const SRect& rect)
{
    if (!mSprite || !page.IsValid())
        return;
    const SRect clip = IntersectRects(rect, {0, 0, page.GetWidth(), page.GetHeight()});
    if (clip.IsEmpty() || IntersectRects(clip, GetBounds()).IsEmpty())
        return;
    if (mColorMap)
        page.BltSpriteClippedMapped(*mSprite.Get(), {mX, mY}, clip, mColorMap.get(), false);
    else
        page.BltSpriteClipped(*mSprite.Get(), {mX, mY}, clip, false);
}

// Gives the part of the under page that lies on the page. A 20 by 8 under page at (-5, 10) on a
// 640 by 480 page gives left 0, top 10, right 15, bottom 18.
SRect CCorStatic::UnderRect(int32_t pageWidth, int32_t pageHeight) const
{
    if (!mUnder)
        return {};
    SRect r{mX, mY, mX + mUnder->GetWidth(), mY + mUnder->GetHeight()};
    return IntersectRects(r, {0, 0, pageWidth, pageHeight});
}

void CCorStatic::SaveUnder(const COffScreen& page)
{
    if (!mUnder || !page.IsValid())
        return;
    const SRect r = UnderRect(page.GetWidth(), page.GetHeight());
    if (r.IsEmpty())
        return;
    // The target offset skips what hangs off the page: with the corner at (-5, 10), page point (0,
    // 10) goes to (5, 0) in the under page.
    mUnder->CopyRect(page, {r.left, r.top}, {r.left - mX, r.top - mY}, {r.Width(), r.Height()});
}

// Refreshes only the given part of the kept pixels. Elsewhere the page shows this static's own
// picture, which must not get into the under page.
void CCorStatic::CopyPageIntoUnder(const COffScreen& page, const SRect& area)
{
    if (!mUnder || !page.IsValid())
        return;
    const SRect r = IntersectRects(area, UnderRect(page.GetWidth(), page.GetHeight()));
    if (r.IsEmpty())
        return;
    mUnder->CopyRect(page, {r.left, r.top}, {r.left - mX, r.top - mY}, {r.Width(), r.Height()});
}

SRect CCorStatic::RestoreUnderPixels(COffScreen& page)
{
    if (!mUnder || !page.IsValid())
        return {};
    const SRect r = UnderRect(page.GetWidth(), page.GetHeight());
    if (r.IsEmpty())
        return {};
    page.CopyRect(*mUnder, {r.left - mX, r.top - mY}, {r.left, r.top}, {r.Width(), r.Height()});
    // The caller uses this rectangle to invalidate the screen and to find the statics that overlap
    // it.
    return r;
}

bool CCorStatic::HitTest(int32_t x, int32_t y) const
{
    const SRect b = GetBounds();
    return x >= b.left && x < b.right && y >= b.top && y < b.bottom;
}

bool CCorStatic::IntersectsRect(const SRect& r) const
{
    return !IntersectRects(r, GetBounds()).IsEmpty();
}

bool CCorStatic::HasPixelAt(int32_t x, int32_t y)
{
    // The bounds first: a point outside the picture reads no pixel.
    if (!mSprite || !HitTest(x, y) || !mSprite->EnsureLoaded())
        return false;
    const uint8_t* bits = mSprite->GetSpriteBits();
    // Rows are stepped by the sprite's row bytes, which need not equal its width. Index 0 counts
    // as no pixel, whether or not the sprite is drawn transparent.
    return bits[static_cast<size_t>(y - mY) * mSprite->GetSpriteRowBytes() + (x - mX)] != 0;
}

bool CCorStatic::OnClick(int32_t x, int32_t y)
{
    if (!HasPixelAt(x, y))
        return false;
    CCoreApp* app = GetCoreApp();
    ModuleJumpTable* descriptor = app ? app->GetModuleDescriptor() : nullptr;
    if (!descriptor || !descriptor->staticClick)
        return false;
    const int16_t local = mSprite ? SpriteLocalIndex(mSpriteId) : int16_t{2};
    // A zero answer means the click was not taken, and CCorStaticAry::ClickAt then goes on to
    // older statics.
    return descriptor->staticClick(this, local) != 0;
}

void CCorStatic::Clear()
{
    mUnder.reset();
    mColorMap.reset();
}
