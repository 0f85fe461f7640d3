// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/CIndexList.h"

#include <new>

// Keeps a fixed table of nodes on two index chains, one of used nodes and one of free ones, so
// that adding and removing only relink indices. Init must succeed before anything can be added;
// until then, and after FreeAll, the free chain is empty and both adding calls answer -1. Items
// are plain pointers that the list never deletes, and a non-null item is what marks a node as
// used.
bool CIndexList::Init(int32_t capacity)
{
    FreeAll();
    if (capacity <= 0)
        return false;
    try {
        mNodes.assign(static_cast<size_t>(capacity), SNode{});
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int32_t i = 0; i < capacity; ++i)
        mNodes[static_cast<size_t>(i)].next = i + 1 < capacity ? i + 1 : -1;
    mFree = 0;
    return true;
}

void CIndexList::FreeAll()
{
    mNodes.clear();
    mFirst = mLast = mFree = -1;
}

int32_t CIndexList::AddHead(void* item)
{
    if (mFree < 0 || !item)
        return -1;
    const int32_t index = mFree;
    SNode& node = mNodes[static_cast<size_t>(index)];
    // The free chain's next must be read here, since node.next is overwritten below with the used
    // chain's link.
    mFree = node.next;
    node.item = item;
    node.prev = -1;
    node.next = mFirst;
    if (mFirst >= 0)
        mNodes[static_cast<size_t>(mFirst)].prev = index;
    mFirst = index;
    if (mLast < 0)
        mLast = index;
    return index;
}

int32_t CIndexList::InsertAfter(void* item, int32_t after)
{
    // A negative position means the tail; if that is -1 too, the list is empty and AddHead sets
    // both ends.
    if (after < 0)
        after = mLast;
    if (after < 0)
        return AddHead(item);
    if (mFree < 0 || !item || !IsUsed(after))
        return -1;
    const int32_t index = mFree;
    SNode& node = mNodes[static_cast<size_t>(index)];
    mFree = node.next;
    SNode& before = mNodes[static_cast<size_t>(after)];
    node.item = item;
    node.prev = after;
    node.next = before.next;
    if (before.next >= 0)
        mNodes[static_cast<size_t>(before.next)].prev = index;
    else
        mLast = index;
    before.next = index;
    return index;
}

void CIndexList::Free(int32_t index)
{
    if (!IsUsed(index))
        return;
    SNode& node = mNodes[static_cast<size_t>(index)];
    if (node.prev >= 0)
        mNodes[static_cast<size_t>(node.prev)].next = node.next;
    else
        mFirst = node.next;
    if (node.next >= 0)
        mNodes[static_cast<size_t>(node.next)].prev = node.prev;
    else
        mLast = node.prev;
    // Clearing the item makes a second Free of this index do nothing. The node goes to the front
    // of the free chain, so its index is the next one handed out.
    node.item = nullptr;
    node.prev = -1;
    node.next = mFree;
    mFree = index;
}

int32_t CIndexList::Next(int32_t index) const
{
    return IsUsed(index) ? mNodes[static_cast<size_t>(index)].next : -1;
}

int32_t CIndexList::Prev(int32_t index) const
{
    return IsUsed(index) ? mNodes[static_cast<size_t>(index)].prev : -1;
}
