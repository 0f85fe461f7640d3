// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The engine's files (resource files, the preference file) hold their
// numbers least significant byte first. They are read and written a byte at
// a time, so neither the host's byte order nor a field's alignment matters.
// Signed fields go through these as their unsigned bit patterns.
#include <cstdint>

namespace littleendian {

inline void Put16(uint8_t* out, uint16_t value)
{
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
}

inline void Put32(uint8_t* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

inline uint16_t Get16(const uint8_t* in) { return static_cast<uint16_t>(in[0] | (in[1] << 8)); }

inline uint32_t Get32(const uint8_t* in)
{
    return uint32_t{in[0]} | (uint32_t{in[1]} << 8) | (uint32_t{in[2]} << 16) | (uint32_t{in[3]} << 24);
}

} // namespace littleendian
