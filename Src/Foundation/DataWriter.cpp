// SPDX-License-Identifier: GPL-3.0-or-later
#include "Foundation/DataWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {
// The first block a writer without one takes.
constexpr int64_t kSmallestBlock = 64;
} // namespace

DataWriter::DataWriter(int32_t initialCapacity)
{
    if (initialCapacity > 0) {
        mBegin = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(initialCapacity)));
        if (!mBegin)
            throw std::bad_alloc();
        mEnd = mBegin;
        mCapacity = initialCapacity;
    }
}

DataWriter::~DataWriter() { std::free(mBegin); }

void DataWriter::Grow(int32_t count)
{
    if (count <= 0)
        return;
    int32_t used = Size();
    size_t newCapacity = static_cast<size_t>(mCapacity) + static_cast<size_t>(count);
    if (newCapacity > INT32_MAX)
        throw std::bad_alloc();
    auto* block = static_cast<uint8_t*>(std::realloc(mBegin, newCapacity));
    if (!block)
        throw std::bad_alloc();
    mBegin = block;
    mEnd = block + used;
    mCapacity = static_cast<int32_t>(newCapacity);
}

uint8_t* DataWriter::Write(const void* source, int32_t count)
{
    if (count <= 0)
        return mEnd;
    const int32_t room = mCapacity - Size();
    if (room < count) {
        // The block at least doubles, so writing a record field by field
        // costs copies in proportion to its size, not to its square (a lab
        // of 32,767 wires is some 100,000 writes).
        const int64_t needed = int64_t{Size()} + count;
        const int64_t doubled = std::max<int64_t>(int64_t{mCapacity} * 2, kSmallestBlock);
        const int64_t wanted = std::min<int64_t>(std::max(needed, doubled), INT32_MAX);
        Grow(static_cast<int32_t>(std::max<int64_t>(wanted, needed) - mCapacity));
    }
    std::memcpy(mEnd, source, static_cast<size_t>(count));
    mEnd += count;
    return mEnd;
}

uint8_t* DataWriter::Detach(int32_t& size)
{
    // The caller gets the bytes written; the capacity may be larger when the
    // writer was created with room it never filled.
    size = Size();
    uint8_t* block = mBegin;
    mBegin = mEnd = nullptr;
    mCapacity = 0;
    return block;
}
