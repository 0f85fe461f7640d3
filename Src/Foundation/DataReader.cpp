// SPDX-License-Identifier: GPL-3.0-or-later
#include "Foundation/DataReader.h"

#include <cstdlib>
#include <cstring>
#include <new>

// Hands out a malloc block from front to back: Read checks its count against Remaining, copies,
// and moves mCursor on, while mBlock stays at the start for freeing. A null block or a negative
// size counts as empty. After Detach the caller owns the block and the destructor frees nothing.
DataReader::DataReader(uint8_t* block, int32_t size, int16_t swap)
    : mSwap(swap), mBlock(block), mCursor(block), mSize(block && size > 0 ? size : 0)
{
}

DataReader DataReader::OverCopy(const void* data, int32_t size, int16_t swap)
{
    size_t n = size > 0 ? static_cast<size_t>(size) : 0;
    // malloc(0) may return null, which would pass for a failed allocation, so an empty copy still
    // takes one byte.
    auto* block = static_cast<uint8_t*>(std::malloc(n ? n : 1));
    if (!block)
        throw std::bad_alloc();
    if (n)
        std::memcpy(block, data, n);
    return DataReader(block, static_cast<int32_t>(n), swap);
}

DataReader::~DataReader() { std::free(mBlock); }

int32_t DataReader::Remaining() const
{
    if (!mBlock)
        return 0;
    return mSize - static_cast<int32_t>(mCursor - mBlock);
}

bool DataReader::Read(void* destination, int32_t count)
{
    if (count <= 0)
        return true;
    if (count > Remaining()) {
        std::memset(destination, 0, static_cast<size_t>(count));
        mFailed = true;
        return false;
    }
    std::memcpy(destination, mCursor, static_cast<size_t>(count));
    mCursor += count;
    return true;
}

uint8_t* DataReader::Detach(int32_t& size)
{
    size = mSize;
    uint8_t* block = mBlock;
    mBlock = mCursor = nullptr;
    mSize = 0;
    return block;
}
