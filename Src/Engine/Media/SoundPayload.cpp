// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Media/SoundPayload.h"

#include "Engine/Core/LittleEndian.h"
#include "Engine/Core/ResFileFormat.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

bool Fail(const char** why, const char* reason)
{
    if (why)
        *why = reason;
    return false;
}

// Reverses the order of the frames of `width` items each; a partial frame
// at the end stays where it is.
template <typename Items>
void ReverseFrames(Items& items, size_t width)
{
    if (width == 0)
        return;
    const auto frame = [&](size_t index) { return items.begin() + ptrdiff_t(index * width); };
    for (size_t a = 0, b = items.size() / width; a + 1 < b; ++a, --b)
        std::swap_ranges(frame(a), frame(a + 1), frame(b - 1));
}

} // namespace

bool IsPlainSoundFileName(const std::string& name)
{
    if (name.empty() || name.size() >= kRecordedNameBuffer || name.find("..") != std::string::npos)
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':')
            return false;
    return true;
}

bool ParseSoundPayload(const uint8_t* bytes, size_t size, SoundPayload& out, const char** why)
{
    out = SoundPayload{};
    if (!bytes)
        size = 0;

    if (size >= 4 && (bytes[0] | (bytes[1] << 8)) == kRecordedSoundType && bytes[2] == 0 && bytes[3] == 0) {
        const uint8_t* name = bytes + 4;
        const size_t room = size - 4;
        const void* end = std::memchr(name, 0, room < kRecordedNameBuffer ? room : kRecordedNameBuffer);
        if (!end)
            return Fail(why, "recorded-sound name is not ended within its buffer");
        out.kind = SoundPayloadKind::Recorded;
        out.fileName.assign(reinterpret_cast<const char*>(name), static_cast<const uint8_t*>(end) - name);
        if (!IsPlainSoundFileName(out.fileName))
            return Fail(why, "recorded-sound name is not a plain file name");
        return true;
    }

    // The marker is looked for in the text of the first bytes, up to their
    // first NUL; a resource shorter than the probe is looked at as it is.
    const size_t probe = size < kSoundHeaderProbe ? size : kSoundHeaderProbe;
    const void* nul = probe ? std::memchr(bytes, 0, probe) : nullptr;
    const std::string_view text(reinterpret_cast<const char*>(bytes),
                                nul ? size_t(static_cast<const uint8_t*>(nul) - bytes) : probe);
    size_t markerLength = 0;
    if (text.find(kSoundMarkerLong) != std::string_view::npos)
        markerLength = sizeof kSoundMarkerLong;
    else if (text.find(kSoundMarkerShort) != std::string_view::npos)
        markerLength = sizeof kSoundMarkerShort;

    if (markerLength == 0) {
        out.kind = SoundPayloadKind::Raw;
        out.data.assign(bytes, bytes + size);
        return true;
    }

    out.kind = SoundPayloadKind::Compressed;
    if (size < markerLength + 8)
        return Fail(why, "compressed sound header is cut short");
    const uint32_t expanded = littleendian::Get32(bytes + markerLength);
    const uint32_t packed = littleendian::Get32(bytes + markerLength + 4);
    if (packed > size - markerLength - 8)
        return Fail(why, "compressed sound data is cut short");
    if (expanded == 0 || expanded > kMaxSoundBytes || !resfile::IsPlausibleExpansion(packed, expanded))
        return Fail(why, "compressed sound states an implausible size");
    out.data.resize(expanded);
    uLongf length = expanded;
    if (uncompress(out.data.data(), &length, bytes + markerLength + 8, packed) != Z_OK || length == 0) {
        out.data.clear();
        return Fail(why, "compressed sound does not expand");
    }
    out.data.resize(length);
    return true;
}

std::vector<uint8_t> MakeCompressedSoundPayload(const std::vector<uint8_t>& data, bool longMarker)
{
    // The resource files' own compressed form, whose marker is the short one;
    // the long one is a letter longer, which moves the sizes a byte on.
    std::vector<uint8_t> out = resfile::CompressPayload(data);
    static_assert(sizeof kSoundMarkerShort - 1 == resfile::kSignatureLength);
    if (longMarker && !out.empty()) {
        out.erase(out.begin(), out.begin() + ptrdiff_t(sizeof kSoundMarkerShort - 1));
        out.insert(out.begin(), kSoundMarkerLong, kSoundMarkerLong + sizeof kSoundMarkerLong - 1);
    }
    return out;
}

std::vector<uint8_t> MakeRecordedSoundPayload(const std::string& fileName)
{
    std::vector<uint8_t> out(4 + fileName.size() + 1, 0);
    out[0] = uint8_t(kRecordedSoundType & 0xFF);
    out[1] = uint8_t(kRecordedSoundType >> 8);
    for (size_t i = 0; i < fileName.size(); ++i)
        out[4 + i] = uint8_t(fileName[i]);
    return out;
}

// Plays -id backwards: the frames change order, each frame stays whole. A
// WAV image is decoded first and written again as a 16-bit image.
std::vector<uint8_t> ReverseSoundData(std::vector<uint8_t> data, const platform::AudioFormat& format)
{
    platform::WaveInfo info;
    if (platform::ReadWaveInfo(data.data(), data.size(), info) && platform::IsPlayableWave(info)) {
        platform::PcmSound sound;
        if (platform::DecodeWave(data.data(), data.size(), sound)) {
            ReverseFrames(sound.samples, sound.channels);
            return platform::EncodeWave16(sound);
        }
    }
    ReverseFrames(data, std::max<size_t>(1, format.BytesPerFrame()));
    return data;
}
