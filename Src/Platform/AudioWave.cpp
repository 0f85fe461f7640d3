// SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform/AudioWave.h"

#include <SDL.h>

#include <cstring>

namespace platform {
namespace {

// Reads RIFF wave images into 16-bit samples and writes samples back out as PCM waves. Decoding
// first locates the format and data chunks and checks that the format is supported; PCM is then
// converted here, while IMA ADPCM is handed to SDL in a rebuilt image. Values are assembled byte
// by byte in little-endian order, so the result does not depend on the machine's byte order or
// alignment.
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
    // Reset first, so nothing from an earlier image remains. After a failure it may still hold the
    // format fields found so far.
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
        // A chunk that claims more than the image holds is cut to what is there, so a truncated
        // data chunk still yields its samples.
        const size_t body = length < room ? length : room;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // The fields read below end 16 bytes into the body.
            if (body < 16)
                return false;
            info.formatTag = Get16(chunk + 8);
            info.channels = Get16(chunk + 10);
            info.rate = Get32(chunk + 12);
            info.bits = Get16(chunk + 22);
            // The place and size of the whole chunk are kept because DecodeWave copies it,
            // including whatever follows the basic 16 bytes.
            info.formatAt = at + 8;
            info.formatBytes = body;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            info.dataAt = at + 8;
            info.dataBytes = uint32_t(body);
            // The walk stops at the first data chunk, so the format chunk has to come before it.
            return haveFormat;
        }
        // Leaving before the advance keeps an oversized length from being added to `at`.
        if (length > room)
            break;
        // Chunks start at even offsets, so an odd length is followed by a pad byte.
        at += 8 + size_t(length) + (length & 1u);
        // If that pad byte is absent at the end of the image, `at` lands one past `size`, and
        // `size - at` in the loop condition would wrap to a huge value.
        if (at > size)
            break;
    }
    return false;
}

bool IsPlayableWave(const WaveInfo& info)
{
    if (info.channels < 1 || info.channels > 2 || info.rate == 0 || info.rate > 384000)
        return false;
    if (info.formatTag == kWaveFormatPcm)
        return info.bits == 8 || info.bits == 16;
    return info.formatTag == kWaveFormatImaAdpcm && info.bits == 4;
}

// When this returns false, `out` has not been touched.
bool DecodeWave(const uint8_t* data, size_t size, PcmSound& out)
{
    WaveInfo info;
    if (!ReadWaveInfo(data, size, info) || !IsPlayableWave(info))
        return false;
    if (info.formatTag == kWaveFormatPcm) {
        AudioFormat format;
        format.rate = info.rate;
        format.channels = info.channels;
        format.bits = info.bits;
        DecodeRaw(data + info.dataAt, info.dataBytes, format, out);
        return true;
    }
    // IMA ADPCM goes through SDL, given an image rebuilt from the two chunks
    // with their true sizes, so that no size in the header can make it
    // reserve more than the image holds.
    std::vector<uint8_t> image = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    Put32(image, uint32_t(info.formatBytes));
    image.insert(image.end(), data + info.formatAt, data + info.formatAt + info.formatBytes);
    if (info.formatBytes & 1u)
        image.push_back(0);
    image.insert(image.end(), {'d', 'a', 't', 'a'});
    Put32(image, info.dataBytes);
    image.insert(image.end(), data + info.dataAt, data + info.dataAt + info.dataBytes);
    const uint32_t riff = uint32_t(image.size() - 8);
    for (int i = 0; i < 4; ++i)
        image[4 + i] = uint8_t(riff >> (8 * i));
    // SDL_RWFromConstMem takes the size as an int.
    if (image.size() > size_t(INT32_MAX))
        return false;
    SDL_RWops* rw = SDL_RWFromConstMem(image.data(), int(image.size()));
    if (!rw)
        return false;
    SDL_AudioSpec spec;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    // The 1 makes SDL close `rw` itself, on failure as well.
    if (!SDL_LoadWAV_RW(rw, 1, &spec, &buffer, &length))
        return false;
    // Matching the channel count to the checked header also guarantees 1 or 2, so the division
    // below cannot be by zero.
    const bool ok = spec.format == AUDIO_S16SYS && spec.channels == info.channels && spec.freq > 0;
    if (ok) {
        out.channels = spec.channels;
        out.rate = uint32_t(spec.freq);
        // Rounds down to whole frames: 10 bytes of stereo are 5 samples, of which 4 are kept.
        out.samples.assign(length / 2 / spec.channels * spec.channels, 0);
        if (!out.samples.empty())
            std::memcpy(out.samples.data(), buffer, out.samples.size() * 2);
    }
    // The samples have been copied by now, and SDL's buffer is freed whether or not they were
    // accepted.
    SDL_FreeWAV(buffer);
    return ok;
}

// Any channel count but 2 is read as mono and any width but 16 bits as 8-bit. Bytes that do not
// fill a last frame are dropped, and null data gives an empty sound that still has its rate and
// channels.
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
        // Below, 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
        const size_t count = size / out.channels * out.channels;
        out.samples.resize(count);
        // 8-bit samples are unsigned, centred on 128.
        for (size_t i = 0; i < count; ++i)
            out.samples[i] = int16_t((int(data[i]) - 128) << 8);
    }
}

namespace {

// Writes a 44-byte header followed by the samples. For 100 mono frames at 16 bits the data takes
// 200 bytes, the RIFF size is 236 and the image is 244 bytes long.
std::vector<uint8_t> EncodePcmWave(const PcmSound& sound, uint16_t bits)
{
    const uint16_t channels = sound.channels ? sound.channels : 1;
    const uint16_t width = bits / 8;
    // Counted from whole frames, so the data matches the block size written in the header.
    const size_t count = sound.Frames() * channels;
    const uint32_t dataBytes = uint32_t(count * width);
    std::vector<uint8_t> v;
    v.reserve(44 + dataBytes);
    v.insert(v.end(), {'R', 'I', 'F', 'F'});
    Put32(v, 36 + dataBytes);
    v.insert(v.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(v, 16);
    Put16(v, kWaveFormatPcm);
    Put16(v, channels);
    Put32(v, sound.rate);
    // Bytes per second: 22050 Hz in 16-bit stereo gives 88200.
    Put32(v, sound.rate * channels * width);
    Put16(v, uint16_t(channels * width));
    Put16(v, bits);
    v.insert(v.end(), {'d', 'a', 't', 'a'});
    Put32(v, dataBytes);
    for (size_t i = 0; i < count; ++i) {
        // The 8-bit branch keeps the high byte and reverses DecodeRaw's conversion, so samples
        // that came from 8 bits are written back unchanged.
        if (width == 2)
            Put16(v, uint16_t(sound.samples[i]));
        else
            v.push_back(uint8_t((sound.samples[i] >> 8) + 128));
    }
    return v;
}

} // namespace

std::vector<uint8_t> EncodeWave16(const PcmSound& sound) { return EncodePcmWave(sound, 16); }
std::vector<uint8_t> EncodeWave8(const PcmSound& sound) { return EncodePcmWave(sound, 8); }

} // namespace platform
