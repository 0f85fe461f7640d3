#include "Platform/AudioWave.h"

#include <SDL.h>

#include <cstring>

namespace platform {
namespace {

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void Put16(std::vector<uint8_t>& v, uint16_t x)
{
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x)
{
    Put16(v, uint16_t(x));
    Put16(v, uint16_t(x >> 16));
}

} // namespace

bool ReadWaveInfo(const uint8_t* data, size_t size, WaveInfo& info)
{
    info = WaveInfo{};
    if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return false;
    bool haveFormat = false;
    size_t at = 12;
    // Chunks are walked within the image, whatever the RIFF size claims.
    while (size - at >= 8) {
        const uint8_t* chunk = data + at;
        const uint32_t length = Get32(chunk + 4);
        const size_t room = size - at - 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (length < 16 || room < 16)
                return false;
            info.formatTag = Get16(chunk + 8);
            info.channels = Get16(chunk + 10);
            info.rate = Get32(chunk + 12);
            info.bits = Get16(chunk + 22);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            info.dataBytes = uint32_t(length < room ? length : room);
            return haveFormat;
        }
        if (length > room)
            break;
        at += 8 + size_t(length) + (length & 1u);
        if (at > size)
            break;
    }
    return haveFormat;
}

bool IsPlayableWave(const WaveInfo& info)
{
    if (info.channels < 1 || info.channels > 2 || info.rate == 0)
        return false;
    if (info.formatTag == kWaveFormatPcm)
        return info.bits == 8 || info.bits == 16;
    return info.formatTag == kWaveFormatImaAdpcm && info.bits == 4;
}

bool DecodeWave(const uint8_t* data, size_t size, PcmSound& out)
{
    WaveInfo info;
    if (!ReadWaveInfo(data, size, info) || !IsPlayableWave(info) || size > size_t(INT32_MAX))
        return false;
    SDL_RWops* rw = SDL_RWFromConstMem(data, int(size));
    if (!rw)
        return false;
    SDL_AudioSpec spec;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV_RW(rw, 1, &spec, &buffer, &length))
        return false;
    bool ok = spec.channels >= 1 && spec.channels <= 2 && spec.freq > 0;
    if (ok) {
        SDL_AudioCVT cvt;
        const int built = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS,
                                            spec.channels, spec.freq);
        const size_t frameBytes = size_t(SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
        length -= Uint32(length % frameBytes);
        ok = built >= 0;
        if (ok) {
            std::vector<uint8_t> work(size_t(length) * size_t(cvt.len_mult > 0 ? cvt.len_mult : 1));
            if (length)
                std::memcpy(work.data(), buffer, length);
            cvt.buf = work.data();
            cvt.len = int(length);
            ok = built == 0 || SDL_ConvertAudio(&cvt) == 0;
            if (ok) {
                const size_t bytes = built == 0 ? length : size_t(cvt.len_cvt);
                out.channels = spec.channels;
                out.rate = uint32_t(spec.freq);
                out.samples.assign(bytes / 2, 0);
                if (!out.samples.empty())
                    std::memcpy(out.samples.data(), work.data(), out.samples.size() * 2);
            }
        }
    }
    SDL_FreeWAV(buffer);
    return ok;
}

void DecodeRaw(const uint8_t* data, size_t size, const AudioFormat& format, PcmSound& out)
{
    out.channels = format.channels == 2 ? 2 : 1;
    out.rate = format.rate;
    out.samples.clear();
    if (!data)
        return;
    if (format.bits == 16) {
        const size_t frame = 2u * out.channels;
        const size_t count = size / frame * out.channels;
        out.samples.resize(count);
        for (size_t i = 0; i < count; ++i)
            out.samples[i] = int16_t(Get16(data + 2 * i));
    } else {
        const size_t count = size / out.channels * out.channels;
        out.samples.resize(count);
        // 8-bit samples are unsigned, centred on 128.
        for (size_t i = 0; i < count; ++i)
            out.samples[i] = int16_t((int(data[i]) - 128) << 8);
    }
}

std::vector<uint8_t> EncodeWave16(const PcmSound& sound)
{
    const uint16_t channels = sound.channels ? sound.channels : 1;
    const uint32_t dataBytes = uint32_t(sound.Frames() * channels * 2);
    std::vector<uint8_t> v;
    v.reserve(44 + dataBytes);
    v.insert(v.end(), {'R', 'I', 'F', 'F'});
    Put32(v, 36 + dataBytes);
    v.insert(v.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(v, 16);
    Put16(v, kWaveFormatPcm);
    Put16(v, channels);
    Put32(v, sound.rate);
    Put32(v, sound.rate * channels * 2);
    Put16(v, uint16_t(channels * 2));
    Put16(v, 16);
    v.insert(v.end(), {'d', 'a', 't', 'a'});
    Put32(v, dataBytes);
    for (size_t i = 0; i < size_t(dataBytes / 2); ++i)
        Put16(v, uint16_t(sound.samples[i]));
    return v;
}

} // namespace platform
