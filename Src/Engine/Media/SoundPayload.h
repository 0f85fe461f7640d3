// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The three forms of a sound resource, told apart from its bytes alone:
// a reference to a recorded-sound file in the user's folder, a zlib-
// compressed sound, or raw sound data. Parsing never reads outside the
// resource and refuses what it cannot take whole.
#include "Platform/AudioWave.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class SoundPayloadKind { Recorded, Compressed, Raw };

struct SoundPayload {
    SoundPayloadKind kind = SoundPayloadKind::Raw;
    std::string fileName;        // Recorded: a plain file name
    std::vector<uint8_t> data;   // Compressed (expanded) and Raw: the sound data
};

// Type word of a recorded-sound reference, the bytes "F", "E".
inline constexpr uint16_t kRecordedSoundType = 0x4546;
// The reference's name buffer holds this many characters with its NUL.
inline constexpr size_t kRecordedNameBuffer = 52;
// How much of the start is searched for the compression marker.
inline constexpr size_t kSoundHeaderProbe = 100;
// No sound expands beyond this; larger stated sizes are damage.
inline constexpr uint32_t kMaxSoundBytes = 64u << 20;

// The two spellings of the compression marker; each is followed by its NUL
// and then the sizes, so the longer one puts them a byte later.
inline constexpr char kSoundMarkerLong[] = "ZLIB COMMPRESSED DATA FILE";
inline constexpr char kSoundMarkerShort[] = "ZLIB COMPRESSED DATA FILE";

// False when the resource is damaged: a reference without a valid name, a
// compressed sound that is cut short, implausible or does not expand.
// `why` gets a short reason for the trace.
bool ParseSoundPayload(const uint8_t* bytes, size_t size, SoundPayload& out, const char** why = nullptr);

// A recorded sound's file name must be a plain name inside the user's
// folder: not empty, no separators, no "..", no control characters.
bool IsPlainSoundFileName(const std::string& name);

// Builds a compressed sound payload with the given marker (either spelling).
std::vector<uint8_t> MakeCompressedSoundPayload(const std::vector<uint8_t>& data, bool longMarker);
// Builds a recorded-sound reference payload.
std::vector<uint8_t> MakeRecordedSoundPayload(const std::string& fileName);

// The data of sound -n: the frames of sound n in reverse order, each frame
// kept whole. A WAV image is decoded and written again as a 16-bit image;
// raw samples are taken in the output format.
std::vector<uint8_t> ReverseSoundData(std::vector<uint8_t> data, const platform::AudioFormat& format);
