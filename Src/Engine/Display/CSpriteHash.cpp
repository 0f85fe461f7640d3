// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/CSpriteHash.h"

#include <vector>

#include "Engine/Core/CResMgr.h"
#include "Engine/Core/CResourceHost.h"
#include "Engine/Core/ResourceCalls.h"
#include "Engine/Core/SResDirEntry.h"
#include "Engine/Display/CSprite.h"
#include "Engine/Core/CMemChunkList.h"
#include "Engine/Display/SpriteFormat.h"

namespace {

// Keeps sprites by full id, which is the module times 1000 plus a local index, and answers the
// engine's 16-bit sprite calls from them. Those calls resolve their id and end in GetSprite, which
// finds or makes the sprite, loads it if asked and moves it to the head of the chunk list. Removal
// is decided in ReleaseValue, where mClearing overrides the protection of sprites that are not
// purgeable.
constexpr ResTag kHotSpotTag = MakeResTag("HT#");

} // namespace

int16_t SpriteLocalIndex(int32_t id)
{
    // Without a host the id is used as it stands, so 3045 gives 45.
    CResourceHost* host = GetResourceHost();
    const int32_t remapped = host ? host->RemapResourceId(static_cast<int16_t>(id), restag::kSPR, 0) : id;
    return static_cast<int16_t>(remapped % 1000);
}

CSpriteHash::CSpriteHash() { Init(kBuckets); }

// Cleared here and not left to the base, because virtual calls made after this destructor no
// longer reach this class's ReleaseValue.
CSpriteHash::~CSpriteHash() { Clear(); }

// Answers 1 when the value may leave the table and 0 when it has to stay. An empty node may go.
int CSpriteHash::ReleaseValue(void* value)
{
    auto* sprite = static_cast<CSprite*>(value);
    if (!sprite)
        return 1;
    if (!mClearing && !sprite->IsPurgeable())
        return 0;
    if (sprite->HolderCount() > 0) {
        // Still shown: it leaves the table and goes with its last holder.
        TheMemChunkList().Remove(sprite);
        sprite->MarkDeletePending();
        return 1;
    }
    delete sprite;
    return 1;
}

void CSpriteHash::Clear()
{
    // The flag must be up before DeleteAll, or ReleaseValue would refuse the sprites that are not
    // purgeable.
    mClearing = true;
    DeleteAll();
    mClearing = false;
    Init(kBuckets);
}

CSprite* CSpriteHash::GetSprite(int32_t id, bool load)
{
    if (CResourceHost* host = GetResourceHost())
        host->ServiceSound();
    // The remainder keeps the id's sign, so -3002 gives -2; that is why both signs are tested.
    const int32_t local = id % 1000;
    if (local == kNoSprite || local == -kNoSprite)
        return nullptr;
    // Local index 1 of each module folds into one key: 5001 is looked up as 1.
    if (local == kSharedSprite)
        id = kSharedSprite;
    auto* sprite = static_cast<CSprite*>(Find(id));
    if (!sprite) {
        sprite = new CSprite(id);
        // A sprite the table did not accept is still owned here.
        if (!Insert(id, sprite)) {
            delete sprite;
            return nullptr;
        }
    }
    if (load && !sprite->IsLoaded() && !sprite->Load())
        return nullptr;
    TheMemChunkList().MoveToHead(sprite);
    return sprite;
}

CSprite* CSpriteHash::GetSpriteById(int16_t id, bool load)
{
    return GetSprite(ResolveResourceId(id, restag::kSPR), load);
}

void CSpriteHash::Add(int32_t id, CSprite* sprite) { Insert(id, sprite); }

void CSpriteHash::DeleteSpriteId(int32_t id)
{
    mClearing = true;
    // Every node of the id: a new-id probe may have left an empty one
    // beside the sprite.
    Delete(id, id);
    mClearing = false;
}

void CSpriteHash::DeleteRange(int32_t low, int32_t high)
{
    mClearing = true;
    Delete(low, high);
    mClearing = false;
}

int32_t CSpriteHash::FindNewId()
{
    CResourceHost* host = GetResourceHost();
    const int32_t shared = host ? host->GetSharedStart() : kNoSharedStart;
    // The limit itself is not tried: with a shared start of 800 the search begins at 799 and goes
    // down.
    const int32_t limit = shared <= kNewIdLimit ? shared : kNewIdLimit;
    const int32_t base = host ? host->GetCurrentModule() * 1000 : 0;
    // Only ids of the current module: a full range fails rather than
    // handing out another module's id.
    for (int32_t local = limit - 1; local >= 0; --local) {
        if (local == kNoSprite || local == kSharedSprite)
            continue;
        const int32_t id = ResolveResourceId(static_cast<int16_t>(local), restag::kSPR);
        // Resolution may lead to another module: with base 3000, an id of 5950 is passed over.
        if (id / 1000 != base / 1000 || id % 1000 == kNoSprite || id % 1000 == kSharedSprite)
            continue;
        // Null from a loading request marks the id as free, though the request may leave its empty
        // sprite in the table.
        if (!GetSprite(id, true))
            return id;
    }
    return kNoNewId;
}

void CSpriteHash::LoadSpriteHotSpots(int32_t resourceId)
{
    CResourceHost* host = GetResourceHost();
    CResMgr* mgr = host ? host->GetResMgr(resourceId) : nullptr;
    if (!mgr || !mgr->IsOpen())
        return;
    SResDirEntry* entry = mgr->FindEntry(kHotSpotTag, resourceId);
    if (!entry || entry->size == 0)
        return;
    std::vector<uint8_t> bytes(entry->size);
    if (!mgr->ReadEntry(bytes.data(), entry))
        return;
    LoadSpriteHotSpotsFrom(bytes.data(), bytes.size());
}

void CSpriteHash::LoadSpriteHotSpotsFrom(const uint8_t* data, size_t size)
{
    // The ids are the table's data: a damaged one may name a module without
    // a file, and resolving it would ask for that file (Cancel ends the
    // run). Only pictures the program's own files hold get an origin.
    for (const spriteres::SHotSpot& spot : spriteres::DecodeHotSpots(data, size))
        if (OwnResourceExists(restag::kSPR, spot.spriteId))
            if (CSprite* sprite = GetSpriteById(spot.spriteId, false))
                sprite->SetOrigin(spot.x, spot.y);
}

int16_t CSpriteHash::CreateSprite(int16_t width, int16_t height, bool transparent)
{
    if (width < 0 || height < 0)
        return kNoNewSprite;
    const int32_t id = FindNewId();
    if (id == kNoNewId)
        return kNoNewSprite;
    auto* sprite = new CSprite(id);
    // Pixels come before insertion, so a failed Create leaves no new node behind.
    if (!sprite->Create(width, height) || !Insert(id, sprite)) {
        delete sprite;
        return kNoNewSprite;
    }
    // ReleaseSpriteBits passes over held sprites, so giving back the pixels does not make this one
    // purgeable. Its id was picked because nothing could be loaded for it.
    sprite->SetHeld(true);
    sprite->SetTransparent(transparent);
    return SpriteLocalIndex(id);
}

void CSpriteHash::DeleteSprite(int16_t sprite)
{
    const int32_t id = ResolveResourceId(sprite, restag::kSPR);
    const int32_t local = id % 1000;
    if (local == kNoSprite || local == -kNoSprite)
        return;
    // Uses the same folded key as GetSprite, so 5001 deletes the sprite stored under 1.
    DeleteSpriteId(local == kSharedSprite ? kSharedSprite : id);
}

bool CSpriteHash::GetSpriteSize(int16_t sprite, int16_t* width, int16_t* height)
{
    // Both outputs are written even on failure, as 0 by 0.
    CSprite* s = GetSpriteById(sprite, true);
    *width = s ? static_cast<int16_t>(s->GetSpriteWidth()) : int16_t{0};
    *height = s ? static_cast<int16_t>(s->GetSpriteHeight()) : int16_t{0};
    return s != nullptr;
}

int32_t CSpriteHash::GetSpriteRowBytes(int16_t sprite)
{
    CSprite* s = GetSpriteById(sprite, true);
    return s ? s->GetSpriteRowBytes() : -1;
}

uint8_t* CSpriteHash::GetSpriteBits(int16_t sprite)
{
    CSprite* s = GetSpriteById(sprite, true);
    if (!s)
        return nullptr;
    // Marked before the address goes out, so the pixels are not purged while the caller uses them.
    s->SetPurgeable(0);
    return s->Bits();
}

void CSpriteHash::ReleaseSpriteBits(int16_t sprite)
{
    CSprite* s = GetSpriteById(sprite, true);
    if (s && !s->IsHeld())
        s->SetPurgeable(1);
}

void CSpriteHash::OffsetSpriteOrigin(int16_t sprite, int16_t dx, int16_t dy)
{
    // An origin can move without pixels, so nothing is loaded for it.
    if (CSprite* s = GetSpriteById(sprite, false)) {
        const SPoint origin = s->GetSpriteOrigin();
        s->SetOrigin(origin.x + dx, origin.y + dy);
    }
}
