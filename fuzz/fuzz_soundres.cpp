// SPDX-License-Identifier: GPL-3.0-or-later
// Sound resources as the module files deliver them: the three payload forms,
// then the sound data as a voice or a reversed load would take it.
#include "Engine/Media/SoundPayload.h"
#include "Platform/AudioWave.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SoundPayload payload;
    if (!ParseSoundPayload(data, size, payload) || payload.kind == SoundPayloadKind::Recorded)
        return 0;
    const std::vector<uint8_t>& bytes = payload.data;
    platform::PcmSound sound;
    platform::WaveInfo info;
    if (platform::ReadWaveInfo(bytes.data(), bytes.size(), info) && platform::IsPlayableWave(info))
        platform::DecodeWave(bytes.data(), bytes.size(), sound);
    else
        platform::DecodeRaw(bytes.data(), bytes.size(), platform::AudioFormat{22050, 1, (size & 1) ? uint16_t(16) : uint16_t(8)}, sound);
    ReverseSoundData(bytes, platform::AudioFormat{});
    return 0;
}
