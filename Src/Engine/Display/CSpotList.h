// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The spots of the current module, in the order they were added. Groups
// ('SP#') and new spots go to the tail; clicks and hit tests go head first.
#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Display/CSpot.h"

class CDirtyRectList;

class CSpotList {
public:
    CSpotList() = default;
    ~CSpotList();
    CSpotList(const CSpotList&) = delete;
    CSpotList& operator=(const CSpotList&) = delete;

    // Loads the spots of group `id` (a full id); false when the group is
    // missing or unreadable.
    bool LoadGroup(int32_t id);
    // The same from the group's bytes; spots come through `load`.
    bool LoadGroupIds(const std::vector<int16_t>& ids, int32_t groupId);
    bool UnloadGroup(int32_t id);
    bool DetachGroupSprites(int32_t id);
    void DeleteAll();
    void Append(std::unique_ptr<CSpot> spot);
    // Removes and deletes the spot of that full id; during a walk it leaves
    // the list once the walk is over.
    void Delete(int32_t id);
    bool ClickAt(SPoint p);
    int32_t FindAt(SPoint p) const;
    CSpot* Find(int32_t id) const;
    void DrawHighlights(COffScreen& page, const CDirtyRectList& dirty) const;
    size_t Count() const;

private:
    static std::vector<int16_t> ReadGroup(int32_t id, bool* found);
    void Reap();

    std::vector<std::unique_ptr<CSpot>> mSpots;
    int mWalking = 0;
};
