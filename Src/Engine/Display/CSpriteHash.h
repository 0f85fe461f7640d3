// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The engine's sprite table: sprites by full id, one table per engine
// context. A sprite is made empty on first request and loads its pixels
// from its resource when asked; local index 2 of every module is no
// sprite, local index 1 the one shared sprite with id 1.
//
// Outside a clearing the table keeps sprites that are not purgeable. A
// sprite deleted while something still shows it leaves the table and is
// deleted when its last holder lets go.
#include <cstddef>
#include <cstdint>

#include "Engine/Core/CPtrHash.h"
#include "Engine/Core/CSpriteTablePort.h"
#include "Engine/Display/CSpriteOriginPort.h"

class CSprite;

class CSpriteHash : public CPtrHash, public CSpriteTablePort, public CSpriteOriginPort {
public:
    static constexpr int32_t kBuckets = 100;
    static constexpr int32_t kNoSprite = 2;
    static constexpr int32_t kSharedSprite = 1;
    // The new-id search never goes above this local index.
    static constexpr int32_t kNewIdLimit = 990;

    CSpriteHash();
    ~CSpriteHash() override;

    int ReleaseValue(void* value) override;
    void Clear();

    // The sprite of a full id (made when missing); with load, its pixels
    // too (null when they cannot be had: the empty sprite stays, so the
    // next request tries again). Null for local index 2.
    CSprite* GetSprite(int32_t id, bool load);
    // The sprite of a 16-bit id after resolution with 'SPR'.
    CSprite* GetSpriteById(int16_t id, bool load);
    void Add(int32_t id, CSprite* sprite);
    // Deletes the sprite of a full id, held or not.
    void DeleteSpriteId(int32_t id);
    // Deletes every sprite with a full id in [low, high], held or not.
    void DeleteRange(int32_t low, int32_t high);
    // A free full id of the current module for a new sprite; kNoNewId when
    // the module's range is full (0 is module 0's first id).
    static constexpr int32_t kNoNewId = -1;
    int32_t FindNewId();
    // Sets the origins the 'HT#' resource of this id lists, of the pictures
    // the program's own files hold (an id naming a module without a file
    // never brings up the prompt for it).
    void LoadSpriteHotSpots(int32_t resourceId);
    void LoadSpriteHotSpotsFrom(const uint8_t* data, size_t size);

    // ---- what the engine core asks of the table ----
    int16_t CreateSprite(int16_t width, int16_t height, bool transparent) override;
    void DeleteSprite(int16_t sprite) override;
    bool GetSpriteSize(int16_t sprite, int16_t* width, int16_t* height) override;
    int32_t GetSpriteRowBytes(int16_t sprite) override;
    uint8_t* GetSpriteBits(int16_t sprite) override;
    void ReleaseSpriteBits(int16_t sprite) override;
    // ---- what the pixel routines ask beyond that ----
    void OffsetSpriteOrigin(int16_t sprite, int16_t dx, int16_t dy) override;

private:
    bool mClearing = false;
};

// The local index of a full id as the program names it.
int16_t SpriteLocalIndex(int32_t id);
