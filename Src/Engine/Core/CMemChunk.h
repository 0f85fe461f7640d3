// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The base of every memory-managed engine item: an item whose memory block
// may be given back by a purge while it is not held.
//
// Code that reads an item's memory across something that may allocate
// (and so purge) locks it for that time with a CMemLock. The locks are
// counted apart from the purgeable flag, so that a reader never changes
// what LockSprite or a held sprite asked for, and nested readers of one
// item each keep it until the last one is done.
#include <cstddef>
#include <cstdint>

class CMemChunk {
public:
    explicit CMemChunk(int32_t purgeable = 0) : mPurgeable(purgeable) {}
    virtual ~CMemChunk() = default;
    CMemChunk(const CMemChunk&) = delete;
    CMemChunk& operator=(const CMemChunk&) = delete;

    virtual void* GetData() = 0;
    virtual void SetData(void* data) = 0;
    // Gives the item's memory back when a purge takes it. By default the
    // block from Alloc is released; items that keep their memory in their
    // own way (sprites) free it themselves and mark themselves unloaded.
    virtual void FreeMemory();

    void SetPurgeable(int32_t purgeable) { mPurgeable = purgeable; }
    int32_t IsPurgeable() const { return mPurgeable; }

    void LockMemory() { ++mLocks; }
    void UnlockMemory()
    {
        if (mLocks > 0)
            --mLocks;
    }
    bool IsMemoryLocked() const { return mLocks > 0; }
    // What a purge may free: purgeable and not being read.
    bool CanPurge() const { return mPurgeable != 0 && mLocks == 0; }

    // A heap block of size bytes handed to SetData; false when none.
    bool Alloc(size_t size);
    // Frees the block GetData returns; 1.
    int Release();

private:
    int32_t mPurgeable;
    int32_t mLocks = 0;
};

// Keeps an item's memory from purges for as long as it lives.
class CMemLock {
public:
    explicit CMemLock(CMemChunk* item) : mItem(item)
    {
        if (mItem)
            mItem->LockMemory();
    }
    ~CMemLock()
    {
        if (mItem)
            mItem->UnlockMemory();
    }
    CMemLock(const CMemLock&) = delete;
    CMemLock& operator=(const CMemLock&) = delete;

private:
    CMemChunk* mItem;
};
