// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The list of loaded memory items in most-recently-used order (head = used
// last), and the allocator that keeps a reserve of free memory by purging
// the least recently used items.
//
// Items that a purge may not free (held, locked while being read, or
// outside a range purge's range) stay listed where they are, so the list
// always counts every loaded item.
// The list does not own its items; an item's FreeMemory must not change it.
#include "Engine/Core/CMemChunk.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <unordered_map>
#include <vector>

// Where the list takes platform memory from; tests put one in that refuses.
class CMemAllocator {
public:
    virtual ~CMemAllocator() = default;
    // A locked block of size bytes, or null.
    virtual void* Allocate(uint32_t flags, size_t size);
    virtual void Free(void* block);
};

class CMemChunkList {
public:
    static constexpr size_t kReserveBytes = 400000;
    static constexpr int kItemLimit = 500;
    static constexpr uint32_t kMovable = 0x0002;

    using Position = std::list<CMemChunk*>::iterator;

    CMemChunkList() = default;
    CMemChunkList(const CMemChunkList&) = delete;
    CMemChunkList& operator=(const CMemChunkList&) = delete;

    // Moves the item to the head, adding it when not yet listed.
    void Touch(CMemChunk* item);
    // Moves a listed item to the head; an unlisted one stays unlisted.
    void MoveToHead(CMemChunk* item);
    std::optional<Position> Find(CMemChunk* item);
    void RemoveAt(Position position);
    void Remove(CMemChunk* item);

    // A block of size bytes obtained while keeping kReserveBytes free and
    // fewer than kItemLimit items loaded, purging as needed; null when even
    // an empty list leaves no memory. Free it with FreeBlock.
    void* Allocate(uint32_t flags, size_t size);
    void FreeBlock(void* block);
    // True when Allocate could deliver a movable block of size bytes (the
    // block is given back at once).
    bool CanAllocate(size_t size);
    // Frees up to count purgeable items from the least-recently-used end
    // (a count of 3 or less frees one). 1 when something was freed, else 0.
    int Purge(int16_t count);
    // Frees every purgeable item whose resource id lies in [lowest,
    // highest]; always 1.
    int PurgeRange(int16_t lowest, int16_t highest);

    int16_t GetCount() const { return static_cast<int16_t>(mItems.size()); }
    // Head (most recent) first.
    std::vector<CMemChunk*> Items() const { return {mItems.begin(), mItems.end()}; }

    // Replaces the allocator (null: the list's own heap). Returns the
    // previous one.
    CMemAllocator* SetAllocator(CMemAllocator* allocator);

private:
    CMemAllocator& Allocator();

    // Erases the listed item at `position` from the list and its index.
    Position Erase(Position position);

    std::list<CMemChunk*> mItems;
    // Where each listed item stands: a sprite lookup moves its sprite to the
    // head once per drawn electron ball, so finding it must not walk the list.
    std::unordered_map<CMemChunk*, Position> mIndex;
    CMemAllocator* mAllocator = nullptr;
    // Where blocks come from without one: the list's own, so that it lasts
    // as long as the list. The program's list is never destroyed, and the
    // application objects free their sprites through it from their
    // destructors at the program's end, after function statics made later
    // than them are gone.
    CMemAllocator mHeap;
};

// The program's one list.
CMemChunkList& TheMemChunkList();
