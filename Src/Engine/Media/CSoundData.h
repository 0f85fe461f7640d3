// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A block of sound bytes. The bytes live in a shared, reference-counted
// block, so a queued copy of a sound and a voice still playing it keep the
// data alive even when the loaded sound is freed meanwhile. The block also
// keeps the decoded samples once a voice has needed them.
#include "Platform/AudioWave.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct SSoundBlock {
    std::vector<uint8_t> bytes;
    // Filled on first play: what the bytes decode to in the output format.
    std::shared_ptr<const platform::PcmSound> decoded;
    bool decodedIsWave = false;
    uint32_t decodedWaveRate = 0;
    platform::AudioFormat decodedFor;
    bool decodeFailed = false;
};

class CSoundData {
public:
    CSoundData() = default;
    // A new owned block of `size` bytes (zeroed).
    explicit CSoundData(size_t size);
    // A block made from these bytes, owned.
    CSoundData(const uint8_t* bytes, size_t size);
    // A block that takes over these bytes, owned.
    explicit CSoundData(std::vector<uint8_t>&& bytes);
    // Shares another sound's block without owning it.
    static CSoundData SharedWith(const CSoundData& other);

    const uint8_t* Address() const { return mBlock && !mBlock->bytes.empty() ? mBlock->bytes.data() : nullptr; }
    uint8_t* Address() { return mBlock && !mBlock->bytes.empty() ? mBlock->bytes.data() : nullptr; }
    size_t Size() const { return mBlock ? mBlock->bytes.size() : 0; }
    bool Owns() const { return mOwns; }
    const std::shared_ptr<SSoundBlock>& Block() const { return mBlock; }

private:
    std::shared_ptr<SSoundBlock> mBlock;
    bool mOwns = false;
};
