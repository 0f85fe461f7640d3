// SPDX-License-Identifier: GPL-3.0-or-later
// Picture resources loaded through the sprite table, as module entry and
// the first draw load them: the input is a 16-bit length, that many bytes
// of an 'SPR' resource, and an 'HT#' list in the rest. The sprite is
// loaded, given the listed origins, drawn into a page with and without
// its origin, hit-tested, grown and clipped; nothing may read or write
// outside the sprite or the page, and a refused resource leaves no pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Engine/Core/CResourceHost.h"
#include "Engine/Display/COffScreen.h"
#include "Engine/Display/CSprite.h"
#include "Engine/Display/CSpriteHash.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CResourceHost host;
    host.SetCurrentModule(1);
    if (size < 2)
        return 0;
    size_t split = size_t(data[0]) | (size_t(data[1]) << 8);
    if (split > size - 2)
        split = size - 2;
    // Exact copies, so that a read one byte past either is caught.
    const std::vector<uint8_t> spr(data + 2, data + 2 + split);
    const std::vector<uint8_t> ht(data + 2 + split, data + size);

    CSpriteHash table;
    CSprite* sprite = table.GetSprite(1010, false);
    if (!sprite)
        std::abort();
    const bool loaded = sprite->LoadBytes(spr.data(), spr.size());
    if (loaded != (sprite->GetSpriteBits() != nullptr))
        std::abort();
    table.LoadSpriteHotSpotsFrom(ht.data(), ht.size());
    if (!loaded)
        return 0;
    if (sprite->GetByteSize() != sprite->GetSpriteRowBytes() * sprite->GetSpriteHeight())
        std::abort();

    COffScreen page;
    page.Create(64, 48, nullptr);
    page.BltSprite(*sprite, {5, 7}, true);
    page.BltSpriteClipped(*sprite, {-3, 2}, {0, 0, 30, 30}, false);
    const SPoint o = sprite->GetSpriteOrigin();
    for (const SRect& r : {SRect{0, 0, 64, 48}, SRect{o.x, o.y, o.x + 3, o.y + 3}, SRect{-40000, -40000, 40000, 40000},
                           SRect{o.x - 1, o.y - 1, o.x, o.y}})
        (void)sprite->HasPixelsInRect(r);
    (void)sprite->HitTest({0, 0});
    (void)sprite->HitTest({-o.x + 1, -o.y + 1});

    if (sprite->GetSpriteWidth() <= 256 && sprite->GetSpriteHeight() <= 256) {
        CSprite grown(1011);
        grown.AddSprite(*sprite, 3, -2);
        grown.AddSprite(*sprite, -7, 9);
        if (grown.GetByteSize() != grown.GetSpriteRowBytes() * grown.GetSpriteHeight())
            std::abort();
    }
    return 0;
}
