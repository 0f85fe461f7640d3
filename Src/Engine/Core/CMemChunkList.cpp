// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Core/CMemChunkList.h"

#include "Engine/Core/CResItem.h"
#include "Platform/Trace.h"

#include <cstdlib>

// Keeps loaded items in order of use and hands out memory while holding a reserve free. A list
// gives the order and a map gives each item's position in it, so every insertion and erasure must
// change both. Allocate drives the purging: when a block, the reserve or the item limit fails, it
// has Purge take items from the tail and tries again.
void* CMemAllocator::Allocate(uint32_t /*flags*/, size_t size)
{
    return std::malloc(size ? size : 1);
}

void CMemAllocator::Free(void* block)
{
    std::free(block);
}

CMemChunkList& TheMemChunkList()
{
    // Never destroyed: sprites and other items leave the list from the
    // destructors of static objects (the application objects, a display
    // engine), which may run after function statics made later are gone.
    static CMemChunkList* list = new CMemChunkList;
    return *list;
}

CMemAllocator& CMemChunkList::Allocator()
{
    return mAllocator ? *mAllocator : mHeap;
}

CMemAllocator* CMemChunkList::SetAllocator(CMemAllocator* allocator)
{
    CMemAllocator* old = mAllocator;
    mAllocator = allocator;
    return old;
}

std::optional<CMemChunkList::Position> CMemChunkList::Find(CMemChunk* item)
{
    const auto it = mIndex.find(item);
    if (it == mIndex.end()) {
        return std::nullopt;
    }
    return it->second;
}

CMemChunkList::Position CMemChunkList::Erase(Position position)
{
    // The index entry goes first, because its key is read from the list node that the next line
    // destroys.
    mIndex.erase(*position);
    return mItems.erase(position);
}

void CMemChunkList::Touch(CMemChunk* item)
{
    if (const auto at = Find(item)) {
        // Splicing relinks the node without invalidating its iterator, so the position kept in
        // mIndex stays right.
        mItems.splice(mItems.begin(), mItems, *at);
    } else {
        mItems.push_front(item);
        mIndex.emplace(item, mItems.begin());
    }
}

void CMemChunkList::MoveToHead(CMemChunk* item)
{
    // One sprite is often asked for several times in a row (its size, its
    // row bytes, its bits): at the head already, it stays there.
    if (!mItems.empty() && mItems.front() == item)
        return;
    if (const auto at = Find(item)) {
        mItems.splice(mItems.begin(), mItems, *at);
    }
}

void CMemChunkList::RemoveAt(Position position)
{
    Erase(position);
}

void CMemChunkList::Remove(CMemChunk* item)
{
    if (const auto at = Find(item)) {
        Erase(*at);
    }
}

void* CMemChunkList::Allocate(uint32_t flags, size_t size)
{
    CMemAllocator& allocator = Allocator();
    for (;;) {
        void* block = allocator.Allocate(flags, size);
        // The reserve is only a probe: it shows that this much would remain beside the block, and
        // is freed at once.
        void* reserve = allocator.Allocate(kMovable, kReserveBytes);
        const int16_t n = GetCount();
        if (block && reserve && n < kItemLimit) {
            allocator.Free(reserve);
            return block;
        }
        if (block) {
            allocator.Free(block);
        }
        if (reserve) {
            allocator.Free(reserve);
        }
        platform::Trace("We Are running a little low on memory Item Count = %i\n", n);
        // With 500 items this purges 100, with 150 it purges 75; 6 gives 3, which Purge turns into
        // 1. The loop ends because each successful purge shortens the list.
        const int16_t batch = n >= 200 ? int16_t{100} : static_cast<int16_t>(n / 2);
        if (!Purge(batch)) {
            break;
        }
    }
    // Nothing more can be purged, so the last try drops the reserve and the item limit; the result
    // may be null.
    return allocator.Allocate(flags, size);
}

void CMemChunkList::FreeBlock(void* block)
{
    if (block) {
        Allocator().Free(block);
    }
}

bool CMemChunkList::CanAllocate(size_t size)
{
    void* block = Allocate(kMovable, size);
    if (!block) {
        return false;
    }
    FreeBlock(block);
    return true;
}

int CMemChunkList::Purge(int16_t count)
{
    if (count <= 3) {
        if (mItems.empty()) {
            return 0;
        }
        count = 1;
    }
    int freed = 0;
    auto it = mItems.end();
    while (freed < count && it != mItems.begin()) {
        --it;
        CMemChunk* item = *it;
        if (!item->CanPurge()) {
            continue; // held or being read: stays listed with its memory
        }
        // The item is unlisted before its memory goes. Erase returns the neighbour on the tail
        // side, so the decrement at the loop's top reaches the next item towards the head.
        it = Erase(it);
        item->FreeMemory();
        ++freed;
    }
    return freed > 0 ? 1 : 0;
}

int CMemChunkList::PurgeRange(int16_t lowest, int16_t highest)
{
    for (auto it = mItems.begin(); it != mItems.end();) {
        CMemChunk* item = *it;
        // Items that are not a CResItem give null here, so they have no id to match and stay
        // listed.
        const auto* resItem = dynamic_cast<CResItem*>(item);
        const bool inRange = resItem && resItem->GetResourceId() >= lowest &&
                             resItem->GetResourceId() <= highest;
        if (inRange && item->CanPurge()) {
            it = Erase(it);
            item->FreeMemory();
        } else {
            ++it;
        }
    }
    return 1;
}
