// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A growable array of plain values, stored in one block of whole chunks of a
// fixed number of elements. Growth adds exactly one chunk (with a full copy
// into a new block); removal with the shrink flag gives back at most one
// spare chunk. Indices are the caller's to keep within 0 to count - 1.
//
// Storage comes from the C heap. A block that cannot be had raises
// std::bad_alloc, as every other allocation of the program does, and so
// does a request for more chunks than the 16-bit chunk count can hold.
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "Foundation/Random.h"

template <typename T>
class NArray {
    static_assert(std::is_trivially_copyable_v<T>, "NArray holds plain values, copied byte for byte");

public:
    // count elements in use; enough whole chunks are allocated for them.
    NArray(int32_t count, int16_t chunk) : mChunk(chunk)
    {
        assert(chunk > 0 && "chunk size must be positive");
        if (chunk <= 0)
            throw std::bad_alloc();
        if (count > 0) {
            int32_t chunks = (count - 1) / chunk + 1;
            if (chunks > INT16_MAX)
                throw std::bad_alloc();
            Reallocate(static_cast<int16_t>(chunks));
            mCount = count;
        }
    }

    NArray(const NArray& other) : mChunk(other.mChunk)
    {
        if (other.mChunks > 0)
            Reallocate(other.mChunks);
        if (other.mCount > 0)
            std::memcpy(static_cast<void*>(mData), other.mData, sizeof(T) * static_cast<size_t>(other.mCount));
        mCount = other.mCount;
    }
    NArray& operator=(const NArray&) = delete;

    virtual ~NArray() { ReleaseStorage(); }

    int32_t GetSize() const { return mCount; }

    T& ElementAt(int32_t index)
    {
        AssertIndex(index);
        return mData[index];
    }
    const T& ElementAt(int32_t index) const
    {
        AssertIndex(index);
        return mData[index];
    }
    T& GetAt(int32_t index) { return ElementAt(index); }
    const T& GetAt(int32_t index) const { return ElementAt(index); }

    // Stores the element at the index, moving later elements up; a negative
    // index means the front and one at or past the end appends. Returns the
    // index where the element went.
    int32_t InsertAt(int32_t index, const T& element)
    {
        if (mCount >= Capacity()) {
            if (mChunks == INT16_MAX)
                throw std::bad_alloc();
            Reallocate(static_cast<int16_t>(mChunks + 1));
        }
        if (index < mCount) {
            if (index < 0)
                index = 0;
            std::memmove(static_cast<void*>(mData + index + 1), mData + index,
                         sizeof(T) * static_cast<size_t>(mCount - index));
        } else {
            index = mCount;
        }
        ++mCount;
        mData[index] = element;
        return index;
    }

    // Removes the element, moving later ones down. With the shrink flag, a
    // spare chunk is given back when the rest fits in one chunk less.
    virtual void RemoveAt(int32_t index, int16_t shrink)
    {
        AssertIndex(index);
        std::memmove(static_cast<void*>(mData + index), mData + index + 1,
                     sizeof(T) * static_cast<size_t>(mCount - index - 1));
        --mCount;
        if (shrink && mCount <= (mChunks - 1) * static_cast<int32_t>(mChunk))
            Reallocate(static_cast<int16_t>(mChunks - 1));
    }

    // Frees the storage: no elements, no chunks.
    virtual void FreeBlock() { ReleaseStorage(); }

    void Swap(int32_t a, int32_t b)
    {
        AssertIndex(a);
        AssertIndex(b);
        T t = mData[a];
        mData[a] = mData[b];
        mData[b] = t;
    }

    // A random permutation of the elements from first to last (-2: the last
    // element): each element i in turn is exchanged with itself or a later one.
    void Shuffle(int32_t first, int32_t last)
    {
        if (last == -2)
            last = mCount - 1;
        for (int32_t i = first; i < last; ++i)
            Swap(i, i + Draw(last - i + 1));
    }

    int16_t GetChunkSize() const { return mChunk; }
    int16_t GetChunkCount() const { return mChunks; }
    const T* GetData() const { return mData; }

protected:
    // Storage for exactly that many chunks; the elements in use are copied.
    void Reallocate(int16_t chunks)
    {
        T* block = nullptr;
        if (chunks > 0) {
            size_t elements = static_cast<size_t>(chunks) * static_cast<size_t>(mChunk);
            // Zeroed, so that slots nobody has set yet read as 0 (a null
            // pointer in an owning array) rather than as leftover heap bytes.
            block = static_cast<T*>(std::calloc(elements, sizeof(T)));
            if (!block)
                throw std::bad_alloc();
        }
        if (mData) {
            int32_t keep = mCount < chunks * static_cast<int32_t>(mChunk) ? mCount : chunks * static_cast<int32_t>(mChunk);
            if (keep > 0)
                std::memcpy(static_cast<void*>(block), mData, sizeof(T) * static_cast<size_t>(keep));
            std::free(mData);
        }
        mData = block;
        mChunks = chunks;
    }

    int32_t Capacity() const { return mChunks * static_cast<int32_t>(mChunk); }

    void AssertIndex([[maybe_unused]] int32_t index) const
    {
        assert(index >= 0 && index < mCount && "array index out of range");
    }

private:
    void ReleaseStorage()
    {
        std::free(mData);
        mData = nullptr;
        mCount = 0;
        mChunks = 0;
    }

    // A uniform draw from 0 to n - 1 through the program's random source.
    // Ranges that fit 16 bits take one RandomRange draw; larger arrays
    // combine three 14-bit draws, since a 16-bit range would wrap.
    static int32_t Draw(int32_t n)
    {
        if (n <= INT16_MAX)
            return RandomRange(static_cast<int16_t>(n));
        uint64_t r = 0;
        for (int k = 0; k < 3; ++k)
            r = (r << 14) | static_cast<uint64_t>(RandomRange(0x4000));
        return static_cast<int32_t>(r % static_cast<uint64_t>(n));
    }

    int32_t mCount = 0;
    int16_t mChunk;
    int16_t mChunks = 0;
    T* mData = nullptr;
};
