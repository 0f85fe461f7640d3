// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Media/CSoundData.h"

// Creates blocks of sound bytes: the constructors here each allocate and own one, while SharedWith
// aliases an existing one.
CSoundData::CSoundData(size_t size) : mBlock(std::make_shared<SSoundBlock>()), mOwns(true)
{
    mBlock->bytes.resize(size);
}

CSoundData::CSoundData(const uint8_t* bytes, size_t size) : mBlock(std::make_shared<SSoundBlock>()), mOwns(true)
{
    if (bytes && size)
        mBlock->bytes.assign(bytes, bytes + size);
}

CSoundData::CSoundData(std::vector<uint8_t>&& bytes) : mBlock(std::make_shared<SSoundBlock>()), mOwns(true)
{
    mBlock->bytes = std::move(bytes);
}

CSoundData CSoundData::SharedWith(const CSoundData& other)
{
    CSoundData data;
    // Only the pointer is copied, so a change to the bytes shows through both objects.
    data.mBlock = other.mBlock;
    data.mOwns = false;
    return data;
}
