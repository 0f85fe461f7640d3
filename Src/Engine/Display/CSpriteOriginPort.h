// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the pixel routines need of the sprite table beyond the core's port
// (CSpriteTablePort): moving a sprite's origin (hot spot). The display
// engine's sprite table connects itself here; without it origins are left
// as they are.
#include <cstdint>

class CSpriteOriginPort {
public:
    virtual ~CSpriteOriginPort() = default;
    // Moves the sprite's origin by (dx, dy); nothing for an absent sprite.
    virtual void OffsetSpriteOrigin(int16_t sprite, int16_t dx, int16_t dy) = 0;
};

// The one in use (null: none). Returns the previous one.
CSpriteOriginPort* SetSpriteOriginPort(CSpriteOriginPort* port);
CSpriteOriginPort* GetSpriteOriginPort();
