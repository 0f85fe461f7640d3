// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/CSpriteBits.h"

#include "Engine/Core/CSpriteTablePort.h"

// Holds a sprite's pixels between construction and destruction. Take asks the table for size, row
// bytes and bits in that order, and mTaken goes up once all three have succeeded. Release checks
// it, so a failed taking gives nothing back. Refetch repeats the pair in the middle of a call.
CSpriteBits::CSpriteBits(int16_t sprite) : mSprite(sprite) { Take(); }

CSpriteBits::~CSpriteBits() { Release(); }

void CSpriteBits::Take()
{
    mBlock = SPixelBlock{};
    CSpriteTablePort* table = GetSpriteTablePort();
    if (!table)
        return;
    int16_t width = 0;
    int16_t height = 0;
    if (!table->GetSpriteSize(mSprite, &width, &height) || width <= 0 || height <= 0)
        return;
    const int32_t rowBytes = table->GetSpriteRowBytes(mSprite);
    // An absent sprite's row bytes of -1 fail here too, as width is at least 1 by now.
    if (rowBytes < width)
        return;
    uint8_t* bits = table->GetSpriteBits(mSprite);
    if (!bits)
        return;
    mTaken = true;
    mBlock = SPixelBlock{bits, rowBytes, width, height};
}

void CSpriteBits::Release()
{
    if (!mTaken)
        return;
    mTaken = false;
    if (CSpriteTablePort* table = GetSpriteTablePort())
        table->ReleaseSpriteBits(mSprite);
}

bool CSpriteBits::Refetch()
{
    if (!mBlock.IsValid())
        return false;
    const SPixelBlock before = mBlock;
    // Given back and taken again at once: nothing runs in between, so the
    // sprite stays locked for the caller as a whole.
    Release();
    Take();
    // Valid pixels of another shape are refused as well: 64 by 64 remade as 32 by 32 gives false.
    if (mBlock.IsValid() && (mBlock.width != before.width || mBlock.height != before.height ||
                             mBlock.rowBytes != before.rowBytes)) {
        Release();
        mBlock = SPixelBlock{};
    }
    return mBlock.IsValid();
}
