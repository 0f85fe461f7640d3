// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An off-screen page: a bitmap that also draws sprites into itself. The
// engine's work page (where each frame is composed) and background page
// (the backdrop with the statics on it) are two of these.
//
// A sprite is drawn with its top-left corner at the point, or with its
// origin on the point. The clipped forms keep inside the clip rectangle;
// every form also keeps inside the page (a sprite that reaches past the
// page is cut, and debug builds report the caller's mistake). A mapped
// form writes each drawn pixel p as entry p of a 256-entry table; the
// transparent index 0 is never drawn nor looked up.
#include <cstdint>

#include "Engine/Display/CDibG.h"
#include "Engine/Display/CSpriteImage.h"

class CDirtyRectList;

class COffScreen : public CDibG {
public:
    COffScreen() = default;
    ~COffScreen() override;

    void BltSprite(CSpriteImage& sprite, SPoint point, bool useOrigin);
    void BltSpriteClipped(CSpriteImage& sprite, SPoint point, const SRect& clip, bool useOrigin);
    void BltSpriteMapped(CSpriteImage& sprite, SPoint point, const uint8_t* table, bool useOrigin);
    void BltSpriteClippedMapped(CSpriteImage& sprite, SPoint point, const SRect& clip, const uint8_t* table,
                                bool useOrigin);
    // As BltSpriteClipped (table null) or BltSpriteClippedMapped, drawn only
    // inside the rectangles of `dirty` that meet the clip rectangle, one
    // rectangle at a time: what lies between them (inside their union, but
    // not in any of them) is left as it is, so a sprite that spans two far
    // apart rectangles costs what those two pieces cost.
    void BltSpriteInDirty(CSpriteImage& sprite, SPoint point, const SRect& clip, const CDirtyRectList& dirty,
                          const uint8_t* table, bool useOrigin);

private:
    void Draw(CSpriteImage& sprite, SPoint point, const SRect* clip, const uint8_t* table, bool useOrigin);
};
