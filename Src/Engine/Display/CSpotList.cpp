// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/CSpotList.h"

#include <algorithm>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CResMgr.h"
#include "Engine/Core/CResourceHost.h"
#include "Engine/Display/CDirtyRectList.h"
#include "Platform/Trace.h"

namespace {

// Ids below 1000 in a group belong to the group's own module.
int32_t FullSpotId(int16_t id, int32_t groupId)
{
    // In group 12003, id 45 means spot 12045. Ids from 1000 up are already full, and those above
    // 32767 arrive negative: -25531 becomes 40005.
    if (id >= 0 && id < 1000)
        return (groupId / 1000) * 1000 + id;
    return static_cast<uint16_t>(id);
}

} // namespace

CSpotList::~CSpotList() { DeleteAll(); }

// An empty list can mean an empty group or a missing one; `found` tells them apart. It turns true
// only after the bytes were read.
std::vector<int16_t> CSpotList::ReadGroup(int32_t id, bool* found)
{
    *found = false;
    CResourceHost* host = GetResourceHost();
    CResMgr* mgr = host ? host->GetResMgr(id) : nullptr;
    if (!mgr || !mgr->IsOpen())
        return {};
    SResDirEntry* entry = mgr->FindEntry(restag::kSPG, id);
    if (!entry)
        return {};
    std::vector<uint8_t> bytes(entry->size);
    if (!bytes.empty() && !mgr->ReadEntry(bytes.data(), entry))
        return {};
    *found = true;
    return ParseSpotGroup(bytes.data(), bytes.size());
}

bool CSpotList::LoadGroup(int32_t id)
{
    bool found = false;
    std::vector<int16_t> ids = ReadGroup(id, &found);
    if (!found)
        return false;
    return LoadGroupIds(ids, id);
}

// A spot that fails to load is traced and left out, and the rest still load. The result is
// therefore true even when none did.
bool CSpotList::LoadGroupIds(const std::vector<int16_t>& ids, int32_t groupId)
{
    for (int16_t raw : ids) {
        auto spot = std::make_unique<CSpot>(FullSpotId(raw, groupId));
        if (spot->Load())
            Append(std::move(spot));
        else
            platform::Trace("Failed loading spot.");
    }
    return true;
}

// The ids are read from the file again, not remembered, so the file must still be open; otherwise
// nothing is deleted. Ids no longer in the list are passed over.
bool CSpotList::UnloadGroup(int32_t id)
{
    bool found = false;
    std::vector<int16_t> ids = ReadGroup(id, &found);
    for (int16_t raw : ids)
        Delete(FullSpotId(raw, id));
    return found;
}

bool CSpotList::DetachGroupSprites(int32_t id)
{
    bool found = false;
    std::vector<int16_t> ids = ReadGroup(id, &found);
    for (int16_t raw : ids)
        if (CSpot* spot = Find(FullSpotId(raw, id)))
            spot->DetachSprite();
    return found;
}

void CSpotList::Append(std::unique_ptr<CSpot> spot)
{
    if (spot)
        mSpots.push_back(std::move(spot));
}

void CSpotList::DeleteAll()
{
    // During a walk a spot's OnClick may be running, so the spots are only marked and ClickAt
    // removes them at its end.
    if (mWalking > 0) {
        for (auto& s : mSpots)
            s->MarkDeleted();
        return;
    }
    mSpots.clear();
}

void CSpotList::Delete(int32_t id)
{
    for (auto it = mSpots.begin(); it != mSpots.end(); ++it) {
        // Marked spots are skipped, so with the same id in the list twice, a second call during a
        // walk reaches the second spot.
        if ((*it)->IsDeleted() || (*it)->GetResourceId() != id)
            continue;
        if (mWalking > 0)
            (*it)->MarkDeleted();
        else
            mSpots.erase(it);
        return;
    }
}

void CSpotList::Reap()
{
    // mWalking is a count because an action may start another ClickAt. The inner walk ends with
    // the count at 1 and leaves the removal to the outer one.
    if (mWalking == 0)
        std::erase_if(mSpots, [](const std::unique_ptr<CSpot>& s) { return s->IsDeleted(); });
}

bool CSpotList::ClickAt(SPoint p)
{
    // A click action may add or delete spots: the walk goes by index over
    // what was there at its start, and deleted spots leave afterwards.
    ++mWalking;
    bool taken = false;
    // Spots appended by an action lie past this count and do not get the same click. An append may
    // move the vector's storage but not the spots, which the unique_ptrs hold.
    const size_t count = mSpots.size();
    for (size_t i = 0; i < count && i < mSpots.size() && !taken; ++i) {
        CSpot* spot = mSpots[i].get();
        if (!spot->IsDeleted() && spot->OnClick(p))
            taken = true;
    }
    --mWalking;
    Reap();
    return taken;
}

// Takes the first spot under the point, even one without action or jump that ClickAt would pass
// over. 0 means none.
int32_t CSpotList::FindAt(SPoint p) const
{
    for (const auto& s : mSpots)
        if (!s->IsDeleted() && s->HitTest(p))
            return s->GetResourceId();
    return 0;
}

// The list keeps ownership: the pointer is good only until the spot is deleted.
CSpot* CSpotList::Find(int32_t id) const
{
    for (const auto& s : mSpots)
        if (!s->IsDeleted() && s->GetResourceId() == id)
            return s.get();
    return nullptr;
}

void CSpotList::DrawHighlights(COffScreen& page, const CDirtyRectList& dirty) const
{
    for (const auto& s : mSpots)
        // The frame lies outside the rectangle: a dirty area that meets only
        // the frame is drawn again from the background and needs it too.
        if (!s->IsDeleted() && s->IsHighlighted() && dirty.Intersects(s->HighlightRect()))
            s->DrawHighlight(page);
}

// Marked spots are left out, so the count drops at once even during a walk.
size_t CSpotList::Count() const
{
    return static_cast<size_t>(std::count_if(mSpots.begin(), mSpots.end(),
                                             [](const std::unique_ptr<CSpot>& s) { return !s->IsDeleted(); }));
}
