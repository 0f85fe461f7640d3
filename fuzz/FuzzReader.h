#pragma once
// A record reader over a copy of fuzz bytes, for the targets that feed saved
// states to the models.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Foundation/DataReader.h"

namespace fuzzsupport {

// The reader owns and frees its block, so it is given a copy from malloc.
inline DataReader ReaderOver(const uint8_t* data, size_t size, int16_t swap)
{
    auto* block = static_cast<uint8_t*>(std::malloc(size + 1));
    if (size)
        std::memcpy(block, data, size);
    return DataReader(block, static_cast<int32_t>(size), swap);
}

} // namespace fuzzsupport
