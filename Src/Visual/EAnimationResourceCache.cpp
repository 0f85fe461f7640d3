// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/EAnimationResourceCache.h"

#include "Engine/Display/BitmapRoutines.h"
#include "Engine/Display/SpriteCalls.h"

// Counts the users of each sprite id in a list searched from the front. Acquire adds a reference
// or a new entry; Release takes one off and drops the entry at zero, but leaves deleting the
// sprite to its caller.
int16_t EAnimationResourceCache::Acquire(int16_t id, int16_t share)
{
    for (Entry& e : mEntries)
        if (e.id == id) {
            ++e.references;
            return id;
        }
    if (share) {
        for (Entry& e : mEntries)
            if (!e.notShareable && BitmapsEqual(e.id, id)) {
                // The twin serves both; the new copy is not needed.
                ++e.references;
                DeleteSprite(id);
                // If new sprite 9 equals shareable entry 7, sprite 9 is gone and the caller must
                // show, and later release, 7.
                return e.id;
            }
    }
    mEntries.push_back({id, 1, static_cast<int16_t>(share ? 0 : 1)});
    return id;
}

int16_t EAnimationResourceCache::Release(int16_t id)
{
    for (auto it = mEntries.begin(); it != mEntries.end(); ++it) {
        if (it->id != id)
            continue;
        if (--it->references > 0)
            return it->references;
        mEntries.erase(it);
        return 0;
    }
    return -1;
}

const EAnimationResourceCache::Entry* EAnimationResourceCache::Find(int16_t id) const
{
    for (const Entry& e : mEntries)
        if (e.id == id)
            return &e;
    return nullptr;
}
