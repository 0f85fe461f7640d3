#pragma once
// The base of every memory-managed engine item: an item whose memory block
// may be given back by a purge while it is not held.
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

    // A heap block of size bytes handed to SetData; false when none.
    bool Alloc(size_t size);
    // Frees the block GetData returns; 1.
    int Release();

private:
    int32_t mPurgeable;
};
