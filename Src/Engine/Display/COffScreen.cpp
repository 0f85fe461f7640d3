// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/COffScreen.h"

#include <algorithm>
#include <cstring>

#include "Engine/Display/CDirtyRectList.h"
#include "Engine/Display/DisplayFaults.h"
#include "Engine/Display/MaskedCopy.h"
#include "Platform/Trace.h"

// Copies 8-bit sprite pixels into the page, with optional clipping, colour mapping and
// transparency. The public forms differ only in the arguments they hand to the private Draw, which
// loads the sprite if needed, cuts its rectangle and copies what is left row by row. The form for
// dirty rectangles calls Draw once for each piece that meets the clip.
COffScreen::~COffScreen() { FreeBits(); }

void COffScreen::Draw(CSpriteImage& sprite, SPoint point, const SRect* clip, const uint8_t* table, bool useOrigin)
{
    if (!sprite.EnsureLoaded() || !sprite.GetSpriteBits()) {
        platform::Trace("Implicitly loading sprite not yet implemented in COffScreen::BltSprite()\n");
        return;
    }
    if (!IsValid())
        return;
    const int32_t width = sprite.GetSpriteWidth();
    const int32_t height = sprite.GetSpriteHeight();
    const int32_t rowBytes = sprite.GetSpriteRowBytes();
    if (width <= 0 || height <= 0 || rowBytes < width)
        return;
    const SPoint origin = useOrigin ? sprite.GetSpriteOrigin() : SPoint{};
    // The corner is worked out in 64 bits, so that extreme points cannot overflow before the
    // cutting.
    const int64_t left = int64_t{point.x} - origin.x;
    const int64_t top = int64_t{point.y} - origin.y;
    // The sprite's rectangle, cut to the clip rectangle and to the page,
    // in sprite coordinates.
    int64_t r0 = 0, c0 = 0, r1 = height, c1 = width;
    // Each call can only shrink the piece. A sprite 10 wide at left -3 on a wide page gets c0 = 3
    // and c1 = 10: the copy starts 3 bytes into the source row and lands at page column 0.
    auto cut = [&](int64_t l, int64_t t, int64_t r, int64_t b) {
        c0 = std::max(c0, l - left);
        r0 = std::max(r0, t - top);
        c1 = std::min(c1, r - left);
        r1 = std::min(r1, b - top);
    };
    if (clip)
        cut(clip->left, clip->top, clip->right, clip->bottom);
    // The piece as the caller's clip left it; a difference after the cut to the page means the
    // caller asked for pixels beyond the page. A piece the clip had already emptied is not
    // reported.
    const int64_t c0Clip = c0, r0Clip = r0, c1Clip = c1, r1Clip = r1;
    cut(0, 0, GetWidth(), GetHeight());
    if (display::kCallerChecks && (c0 != c0Clip || r0 != r0Clip || c1 != c1Clip || r1 != r1Clip) &&
        c0Clip < c1Clip && r0Clip < r1Clip)
        display::ReportCallerFault(clip ? "BltSpriteClipped" : "BltSprite");
    // This must come before the pointers and the width are formed: with c0 past c1 the width would
    // turn into a huge unsigned number.
    if (c0 >= c1 || r0 >= r1)
        return;
    const bool transparent = sprite.IsSpriteTransparent();
    const uint8_t* src = sprite.GetSpriteBits() + r0 * rowBytes + c0;
    const size_t w = static_cast<size_t>(c1 - c0);
    for (int64_t r = r0; r < r1; ++r, src += rowBytes) {
        // Adding left to c0, and top to r, turns sprite coordinates back into page coordinates;
        // after the cuts both sums lie inside the page.
        uint8_t* dst = RowAddress(static_cast<int32_t>(top + r)) + (left + c0);
        if (!transparent) {
            if (!table) {
                std::memcpy(dst, src, w);
            } else {
                for (size_t i = 0; i < w; ++i)
                    dst[i] = table[src[i]];
            }
        } else if (!table) {
            pixelops::CopyRowTransparent(dst, src, w);
        } else {
            pixelops::CopyRowTransparentMapped(dst, src, w, table);
        }
    }
}

void COffScreen::BltSprite(CSpriteImage& sprite, SPoint point, bool useOrigin)
{
    Draw(sprite, point, nullptr, nullptr, useOrigin);
}

void COffScreen::BltSpriteClipped(CSpriteImage& sprite, SPoint point, const SRect& clip, bool useOrigin)
{
    Draw(sprite, point, &clip, nullptr, useOrigin);
}

void COffScreen::BltSpriteMapped(CSpriteImage& sprite, SPoint point, const uint8_t* table, bool useOrigin)
{
    // Draw takes a null table as a plain copy, so a mapped call without a table is stopped here
    // and draws nothing.
    if (table)
        Draw(sprite, point, nullptr, table, useOrigin);
}

void COffScreen::BltSpriteClippedMapped(CSpriteImage& sprite, SPoint point, const SRect& clip,
                                        const uint8_t* table, bool useOrigin)
{
    if (table)
        Draw(sprite, point, &clip, table, useOrigin);
}

void COffScreen::BltSpriteInDirty(CSpriteImage& sprite, SPoint point, const SRect& clip, const CDirtyRectList& dirty,
                                  const uint8_t* table, bool useOrigin)
{
    // The list's rectangles never overlap: no pixel is drawn twice.
    for (const SRect& d : dirty) {
        // Cutting each dirty rectangle to the clip first lets Draw take the piece as its only
        // clip; an empty piece is skipped before the sprite is touched.
        const SRect piece = IntersectRects(d, clip);
        if (!piece.IsEmpty())
            Draw(sprite, point, &piece, table, useOrigin);
    }
}
