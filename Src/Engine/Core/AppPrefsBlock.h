// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's own settings block, stored behind the engine's record in the
// preference file: seventeen little-endian 16-bit values, 34 bytes.
#include <cstddef>
#include <cstdint>

class AppPrefsBlock {
public:
    static constexpr size_t kSize = 34;

    AppPrefsBlock() { Reset(); }

    // The first four values 1, the rest 0.
    void Reset();

    void WriteTo(uint8_t out[kSize]) const;
    void ReadFrom(const uint8_t in[kSize]);

    bool operator==(const AppPrefsBlock&) const = default;

    int16_t unused0;        // offset 0
    int16_t unused2;        // offset 2
    int16_t metersOn;       // offset 4: 0 makes the fact book's meters show full
    int16_t mouseOverHelp;  // offset 6
    int16_t unused8[5];     // offsets 8 to 17
    int16_t meterA;         // offset 18: electricity
    int16_t unused20[2];    // offsets 20 to 23
    int16_t meterB;         // offset 24: sound
    int16_t unused26[2];    // offsets 26 to 29
    int16_t meterC;         // offset 30: light
    int16_t unused32;       // offset 32
};

// The meter level 0 to 8 that a block value stands for.
int SettingsLevel(const AppPrefsBlock& block, int16_t value);
