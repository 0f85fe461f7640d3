// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads a block of record data in order. The block comes from a lab file,
// an undo snapshot or a duplicated part; a lab file is outside input, so a
// read that would run past the end never touches memory outside the block:
// it fills the destination with zeros and sets a sticky failure flag that
// record readers test to report a damaged file.
#include <cstdint>
#include <type_traits>

#include "Foundation/ByteSwap.h"

class DataReader {
public:
    // Takes over `block` (from malloc; freed by the reader).
    DataReader(uint8_t* block, int32_t size, int16_t swap);
    // A reader over a copy of `size` bytes at `data`; the copy is its own.
    static DataReader OverCopy(const void* data, int32_t size, int16_t swap);
    virtual ~DataReader();
    DataReader(const DataReader&) = delete;
    DataReader& operator=(const DataReader&) = delete;

    void SetVersion(int16_t version) { mVersion = version; }
    int16_t GetVersion() const { return mVersion; }
    bool NeedsByteSwap() const { return mSwap != 0; }

    // Copies the next count bytes and advances. When fewer than count bytes
    // are left nothing is consumed, the destination is zeroed, the failure
    // flag is set and false is returned.
    bool Read(void* destination, int32_t count);

    // One field, swapped when the data came in the other byte order.
    template <typename T>
    T ReadValue()
    {
        static_assert(std::is_arithmetic_v<T>, "records are read field by field");
        T value{};
        if (Read(&value, static_cast<int32_t>(sizeof(T))) && mSwap) {
            if constexpr (sizeof(T) == 2)
                SwapBytes2(&value);
            else if constexpr (sizeof(T) == 4)
                SwapBytes4(&value);
            else if constexpr (sizeof(T) == 8)
                SwapBytes8(&value);
        }
        return value;
    }

    // True once any read ran past the end of the block.
    bool Failed() const { return mFailed; }
    int32_t Remaining() const;

    // Hands the block back with its full size; the reader becomes empty.
    uint8_t* Detach(int32_t& size);

private:
    int16_t mSwap;
    int16_t mVersion = 0;
    uint8_t* mBlock;
    uint8_t* mCursor;
    int32_t mSize;
    bool mFailed = false;
};
