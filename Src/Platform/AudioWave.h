// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sample data the audio driver plays: decoded 16-bit PCM, and the readers
// that turn a WAV image or raw samples into it.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// The format of raw samples and of the output device.
struct AudioFormat {
    uint32_t rate = 22050;
    uint16_t channels = 1;
    uint16_t bits = 8;

    uint32_t BytesPerFrame() const { return uint32_t(channels) * (bits / 8u); }
};

// Interleaved signed 16-bit frames at their own rate.
struct PcmSound {
    std::vector<int16_t> samples;
    uint16_t channels = 1;
    uint32_t rate = 22050;

    size_t Frames() const { return channels ? samples.size() / channels : 0; }
};

// What the header of a WAV image says.
struct WaveInfo {
    uint16_t formatTag = 0;   // 1 PCM, 0x11 IMA ADPCM
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t bits = 0;
    uint32_t dataBytes = 0;   // size of the data chunk, bounded by the image
    size_t formatAt = 0;      // offset and length of the format chunk's body
    size_t formatBytes = 0;
    size_t dataAt = 0;        // offset of the data chunk's body
};

constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint16_t kWaveFormatImaAdpcm = 0x11;

// Reads the RIFF header, the format chunk and finds the data chunk. False
// when the bytes are not a WAV image with both (anything else is raw samples
// to the sound manager). Chunk sizes are taken only as far as the image goes.
bool ReadWaveInfo(const uint8_t* data, size_t size, WaveInfo& info);

// True for the kinds of image the driver plays: PCM at 8 or 16 bits, IMA
// ADPCM at 4 bits.
bool IsPlayableWave(const WaveInfo& info);

// Decodes a whole WAV image to 16-bit frames at the image's own rate and
// channel count. False for a damaged or unsupported image.
bool DecodeWave(const uint8_t* data, size_t size, PcmSound& out);

// Takes raw samples in the given format (8-bit unsigned or 16-bit signed
// little-endian, interleaved); a trailing partial frame is dropped.
void DecodeRaw(const uint8_t* data, size_t size, const AudioFormat& format, PcmSound& out);

// Writes a canonical 16-bit PCM WAV image of the frames.
std::vector<uint8_t> EncodeWave16(const PcmSound& sound);
// The same at 8 bits: each sample's top byte, unsigned, centred on 128.
std::vector<uint8_t> EncodeWave8(const PcmSound& sound);

} // namespace platform
