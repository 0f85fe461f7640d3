// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A growable memory block that records are written into, byte for byte in
// the machine's order: the board data of lab files and undo snapshots, each
// part's record, the models' saved state. It adds nothing of its own: no
// header, length or padding. Records are written field by field (never as
// a C++ struct, whose padding is the compiler's business).
#include <cstdint>
#include <cstring>
#include <type_traits>

class DataWriter {
public:
    explicit DataWriter(int32_t initialCapacity = 0);
    virtual ~DataWriter();
    DataWriter(const DataWriter&) = delete;
    DataWriter& operator=(const DataWriter&) = delete;

    // Appends count bytes; returns the new end. A write that finds no room
    // at least doubles the block.
    uint8_t* Write(const void* source, int32_t count);

    // One field of a record, in the machine's byte order.
    template <typename T>
    void WriteValue(const T& value)
    {
        static_assert(std::is_arithmetic_v<T>, "records are written field by field");
        Write(&value, static_cast<int32_t>(sizeof(T)));
    }

    // Hands the block over (it came from malloc, so a DataReader can take it)
    // and gives the number of bytes written in `size`. The writer is empty
    // afterwards and frees nothing.
    uint8_t* Detach(int32_t& size);

    const uint8_t* Data() const { return mBegin; }
    int32_t Size() const { return static_cast<int32_t>(mEnd - mBegin); }
    int32_t Capacity() const { return mCapacity; }

protected:
    // Adds count bytes to the capacity.
    void Grow(int32_t count);

private:
    uint8_t* mBegin = nullptr;
    uint8_t* mEnd = nullptr;
    int32_t mCapacity = 0;
};
