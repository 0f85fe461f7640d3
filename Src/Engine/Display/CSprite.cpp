// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/CSprite.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "Engine/Core/CMemChunkList.h"
#include "Engine/Core/CResMgr.h"
#include "Engine/Core/CResourceHost.h"
#include "Engine/Core/SResDirEntry.h"
#include "Engine/Display/CPalResItem.h"
#include "Engine/Display/MaskedCopy.h"
#include "Engine/Display/SpriteFormat.h"
#include "Platform/Trace.h"

// Keeps a picture's pixels in a block from the memory chunk list, which may take back pixels that
// can be loaded again. Users of the pixels go through EnsureLoaded, which runs Load, LoadFrom and
// LoadBytes when there are none. LoadBytes decodes into a new block and swaps it in only when that
// worked. Create and a growing AddSprite build pixels that no resource holds, so they switch
// purging off. Code that allocates while it reads pixels must lock the sprites first, as AddSprite
// does.
CSprite::CSprite(int32_t id) : CResItem(id) { SetPurgeable(1); }

CSprite::~CSprite()
{
    // Off the list first, so that the list keeps no pointer to a sprite that is being destroyed.
    TheMemChunkList().Remove(this);
    FreePixels(mBits);
    mBits = nullptr;
}

uint8_t* CSprite::AllocatePixels(size_t size)
{
    // At least one byte is taken, so a picture of size zero still has a block and a null mBits
    // means only that there are no pixels. The zeroing matters to AddSprite, which does not write
    // every place of a grown picture.
    void* block = TheMemChunkList().Allocate(CMemChunkList::kMovable, size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    std::memset(block, 0, size ? size : 1);
    return static_cast<uint8_t*>(block);
}

void CSprite::FreePixels(uint8_t* bits)
{
    if (bits)
        TheMemChunkList().FreeBlock(bits);
}

void* CSprite::GetData()
{
    EnsureLoaded();
    return mBits;
}

// Takes over the block, which must come from the memory chunk list because FreePixels gives it
// back there. Sizes stay as they were, so the data must fit them.
void CSprite::SetData(void* data)
{
    if (mBits)
        Free();
    mBits = static_cast<uint8_t*>(data);
}

ResTag CSprite::GetResourceTag() const { return restag::kSPR; }

bool CSprite::Load()
{
    CResourceHost* host = GetResourceHost();
    return host && LoadFrom(host->GetResMgr(GetResourceId()));
}

bool CSprite::LoadFrom(CResMgr* mgr)
{
    if (!mgr || !mgr->IsOpen())
        return false;
    // Looked up on every load: the file may have been closed and opened
    // again since the last one.
    SResDirEntry* entry = mgr->FindEntry(restag::kSPR, GetResourceId());
    SetDirEntry(entry);
    if (!entry || entry->size == 0)
        return false;
    std::vector<uint8_t> buffer;
    // A buffer that cannot be had counts as a failed load, not as an exception for the caller.
    try {
        buffer.resize(entry->size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!mgr->ReadEntry(buffer.data(), entry))
        return false;
    return LoadBytes(buffer.data(), buffer.size());
}

bool CSprite::LoadBytes(const uint8_t* data, size_t size)
{
    spriteres::SSpriteInfo info;
    spriteres::SpriteError error = spriteres::ParseSpriteHeader(data, size, info);
    if (error != spriteres::SpriteError::None) {
        platform::Trace("Sprite %i refused: %s\n", static_cast<int>(GetResourceId()),
                        spriteres::SpriteErrorText(error));
        return false;
    }
    // Decoded aside first, so that a damaged stream leaves the old pixels.
    uint8_t* bits = AllocatePixels(info.pixelBytes);
    error = spriteres::DecodeSpritePixels(data, size, info, bits, info.pixelBytes);
    if (error != spriteres::SpriteError::None) {
        FreePixels(bits);
        platform::Trace("Sprite %i refused: %s\n", static_cast<int>(GetResourceId()),
                        spriteres::SpriteErrorText(error));
        return false;
    }
    // The old block goes only now that the whole new one is decoded. On a first load it is null,
    // which FreePixels accepts.
    FreePixels(mBits);
    mBits = bits;
    SetPurgeable(1);
    mWidth = info.width;
    mHeight = info.height;
    mRowBytes = info.rowBytes;
    mByteSize = static_cast<int32_t>(info.pixelBytes);
    mTransparent = 1;
    mLoaded = 1;
    TheMemChunkList().Touch(this);
    return true;
}

bool CSprite::EnsureLoaded()
{
    // After a failed load mLoaded is still 0, so the next call tries again. A sprite marked loaded
    // without pixels is not read from its resource.
    if (!mBits && !mLoaded)
        Load();
    return mBits != nullptr && mRowBytes != 0;
}

void CSprite::Free()
{
    if (!mBits) {
        platform::Trace("WARNING: CSprite::Free() called on an invalid sprite!\n");
        return;
    }
    FreePixels(mBits);
    mBits = nullptr;
    // Lets the next EnsureLoaded read the resource again. Size, origin and transparency stay known
    // while the pixels are away.
    mLoaded = 0;
}

// Takes over `bits`, which must hold RowBytes(width) * height bytes. The old pixels are freed
// first, so anything needed from them must be copied before the call.
void CSprite::TakePixels(uint8_t* bits, int32_t width, int32_t height)
{
    FreePixels(mBits);
    mBits = bits;
    mWidth = width;
    mHeight = height;
    mRowBytes = spriteres::RowBytes(width);
    mByteSize = mRowBytes * height;
}

bool CSprite::Create(int32_t width, int32_t height)
{
    // Checked before anything changes, so a refused size leaves the old picture whole.
    if (width < 0 || height < 0 || width > spriteres::kMaxDimension || height > spriteres::kMaxDimension)
        return false;
    SetPurgeable(0);
    // Made in memory: nothing to reload it from, so the memory list never
    // takes it.
    TheMemChunkList().Remove(this);
    uint8_t* bits = AllocatePixels(static_cast<size_t>(spriteres::RowBytes(width)) * height);
    TakePixels(bits, width, height);
    mLoaded = 1;
    return true;
}

void CSprite::CopyRect(uint8_t* dest, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destRowBytes,
                       const uint8_t* source, int32_t sourceRowBytes)
{
    // Nothing is clipped: the caller must make sure that the rectangle fits both pictures. With
    // destRowBytes 8, x = 2 and y = 1 the first row lands at byte 10.
    for (int32_t r = 0; r < height; ++r)
        std::memcpy(dest + static_cast<size_t>(y + r) * destRowBytes + x,
                    source + static_cast<size_t>(r) * sourceRowBytes, static_cast<size_t>(width));
}

void CSprite::CopyRectTransparent(uint8_t* dest, int32_t x, int32_t y, int32_t width, int32_t height,
                                  int32_t destRowBytes, const uint8_t* source, int32_t sourceRowBytes)
{
    // A negative width would become a huge size_t below. A height of zero or less just skips the
    // loop.
    if (width <= 0)
        return;
    for (int32_t r = 0; r < height; ++r)
        pixelops::CopyRowTransparent(dest + static_cast<size_t>(y + r) * destRowBytes + x,
                                     source + static_cast<size_t>(r) * sourceRowBytes, static_cast<size_t>(width));
}

bool CSprite::AddSprite(CSprite& source, int32_t x, int32_t y)
{
    if (!source.EnsureLoaded())
        return false;
    // Growing allocates, and the memory list purges until its reserve
    // holds: both pictures are read after that.
    const CMemLock sourceLock(&source);
    const CMemLock ownLock(this);
    // (x, y) is where the source's origin goes, so subtracting the origin gives its top left
    // corner in this picture.
    const int32_t px = x - source.mOriginX;
    const int32_t py = y - source.mOriginY;
    const int32_t sw = source.mWidth, sh = source.mHeight;
    auto copy = source.mTransparent ? &CopyRectTransparent : &CopyRect;
    // The test uses the row bytes, not the width, so padding at the end of the rows can be used
    // without a new block. With width 5 and row bytes 8, a source 3 wide at px = 5 just fits, and
    // the width becomes 8.
    if (mBits && px >= 0 && py >= 0 && px + sw <= mRowBytes && py + sh <= mHeight) {
        if (px + sw > mWidth)
            mWidth = mRowBytes;
        copy(mBits, px, py, sw, sh, mRowBytes, source.mBits, source.mRowBytes);
        return true;
    }
    // Otherwise the picture grows to the union of both rectangles. A 10 x 10 picture with a 4 x 4
    // source at (-3, 8) gives {-3, 0, 10, 12}, so 13 x 12: the old pixels go to (3, 0) and the
    // source to (0, 8). A picture without pixels counts as 1 x 1.
    const SRect r1 = mBits ? SRect{0, 0, mWidth, mHeight} : SRect{0, 0, 1, 1};
    const SRect r2{px, py, px + sw, py + sh};
    const SRect u{std::min(r1.left, r2.left), std::min(r1.top, r2.top), std::max(r1.right, r2.right),
                  std::max(r1.bottom, r2.bottom)};
    const int32_t uw = u.right - u.left, uh = u.bottom - u.top;
    // Refused before the allocation, so this sprite stays as it was.
    if (uw > spriteres::kMaxDimension || uh > spriteres::kMaxDimension)
        return false;
    const int32_t rowBytes = spriteres::RowBytes(uw);
    uint8_t* bits = AllocatePixels(static_cast<size_t>(rowBytes) * uh);
    SetPurgeable(0);
    if (mBits)
        CopyRect(bits, px < 0 ? -px : 0, py < 0 ? -py : 0, mWidth, mHeight, rowBytes, mBits, mRowBytes);
    // The source goes on top of the old pixels, and both copies come before TakePixels frees the
    // old block.
    copy(bits, std::max(px, 0), std::max(py, 0), sw, sh, rowBytes, source.mBits, source.mRowBytes);
    TakePixels(bits, uw, uh);
    return true;
}

bool CSprite::ContainsPoint(SPoint p) const
{
    // Added in 64 bits so that a point near the int32_t limits cannot overflow. With origin 5 and
    // width 10, p.x from -5 to 4 is inside.
    const int64_t x = int64_t{p.x} + mOriginX, y = int64_t{p.y} + mOriginY;
    return x >= 0 && y >= 0 && x < mWidth && y < mHeight;
}

bool CSprite::IntersectsRect(const SRect& r) const
{
    // Here the origin is the place of the top left corner, unlike in ContainsPoint. Edges that
    // only touch do not count: origin 5 and width 10 cover 5 to 14, and a rectangle starting at 15
    // misses.
    return r.left < mOriginX + mWidth && mOriginX < r.right && r.top < mOriginY + mHeight && mOriginY < r.bottom;
}

bool CSprite::HitTest(SPoint p)
{
    if (!EnsureLoaded() || !ContainsPoint(p))
        return false;
    // ContainsPoint has already bounded both sums, so the index stays inside the pixels. Index 0
    // is a miss.
    return mBits[static_cast<size_t>(p.y + mOriginY) * mRowBytes + (p.x + mOriginX)] != 0;
}

bool CSprite::HasPixelsInRect(const SRect& r)
{
    if (!EnsureLoaded())
        return false;
    // The sprite covers (origin, origin + size); the pixel of a place in
    // that rectangle is read relative to it, so nothing outside is read.
    const int32_t left = std::max(r.left, mOriginX), top = std::max(r.top, mOriginY);
    const int32_t right = std::min(r.right, mOriginX + mWidth), bottom = std::min(r.bottom, mOriginY + mHeight);
    if (left >= right || top >= bottom)
        return false;
    // An opaque picture covers its whole rectangle, so the overlap alone is enough.
    if (!mTransparent)
        return true;
    for (int32_t y = top; y < bottom; ++y) {
        const uint8_t* row = mBits + static_cast<size_t>(y - mOriginY) * mRowBytes;
        for (int32_t x = left; x < right; ++x)
            if (row[x - mOriginX] != 0)
                return true;
    }
    return false;
}

void CSprite::RemapPalette(const CPalResItem& from, const CPalResItem& to)
{
    if (!mBits)
        return;
    // The nearest colour is searched once per palette index, not per pixel: 256 x 256 comparisons
    // fill the table, and each pixel then costs one lookup.
    uint8_t table[256];
    const auto& f = from.GetPalette().Entries();
    const auto& t = to.GetPalette().Entries();
    for (int i = 0; i < 256; ++i) {
        const auto& e = f[static_cast<size_t>(i)];
        int best = 0, bestDistance = 1 << 30;
        for (int j = 0; j < 256; ++j) {
            const auto& c = t[static_cast<size_t>(j)];
            const int d = (c.red - e.red) * (c.red - e.red) + (c.green - e.green) * (c.green - e.green) +
                          (c.blue - e.blue) * (c.blue - e.blue);
            // The strict comparison keeps the lowest index when two colours are equally near. The
            // start value is above the largest distance of 8-bit components, 3 * 255 * 255 =
            // 195075, so the first colour is always taken.
            if (d < bestDistance) {
                bestDistance = d;
                best = j;
            }
        }
        table[i] = static_cast<uint8_t>(best);
    }
    // mByteSize counts whole rows, so the padding is mapped as well.
    for (int32_t i = 0; i < mByteSize; ++i)
        mBits[i] = table[mBits[i]];
}

void CSprite::LetGo()
{
    if (mHolders > 0)
        --mHolders;
    // The sprite may be gone after this call, so the caller must not touch it again. With two
    // holders and the delete pending, the first call leaves the count at 1 and the second deletes.
    if (mHolders == 0 && mDeletePending)
        delete this;
}
