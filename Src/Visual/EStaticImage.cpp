// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/EStaticImage.h"

#include "Engine/Display/BitmapRoutines.h"
#include "Engine/Display/SpriteCalls.h"
#include "Visual/EAnimation.h"

// Turns the visible part of an item's picture into one engine static. Capture first releases what
// was held, then uses the resource itself when all of it shows and a cut-out bitmap otherwise.
// Release removes the static, and deletes the bitmap only when mOwnsBitmap marks it as a cut-out.
EStaticImage::~EStaticImage() { Release(); }

void EStaticImage::Capture(EAnimation& item, int16_t onlyWhenVisible)
{
    // A second capture must not leave the first static behind.
    Release();
    mStatic = -1;
    mBitmap = item.GetResourceId();
    if (onlyWhenVisible && !item.IsVisible())
        return;
    const CRect16 visible = item.GetVisibleRect();
    CRect16 screen;
    GetScreenRect(&screen);
    if (!visible.Intersects(screen))
        return;
    int16_t w = 0, h = 0;
    GetSpriteSize(mBitmap, &w, &h);
    const CPoint16 at = item.GetPosition();
    const CRect16 whole = CRect16(CPoint16(0, 0), CPoint16(w, h)) + at;
    // A picture 50 wide at x = -10 shows from 0 to 40: the cut is 40 wide, and visible - at starts
    // it at 10 inside the picture.
    if (visible != whole) {
        const int16_t cut = NewBitmap(visible.Width(), visible.Height(), 1);
        if (cut < 0)
            return;
        CopyBitmapRect(mBitmap, visible - at, cut, CPoint16(0, 0), kCopyOpaque, nullptr);
        mBitmap = cut;
        mOwnsBitmap = true;
    }
    const int16_t number = AddStatic(mBitmap, visible.left, visible.top, 1);
    if (number > 0) {
        mStatic = number;
    } else if (mOwnsBitmap) {
        DeleteSprite(mBitmap);
        mOwnsBitmap = false;
    }
}

void EStaticImage::Release()
{
    if (mStatic > 0) {
        RemoveStatic(mStatic);
        mStatic = -1;
    }
    // The static goes first, since it was placed from this bitmap.
    if (mOwnsBitmap) {
        DeleteSprite(mBitmap);
        mOwnsBitmap = false;
    }
}
