// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The 'PAL' resource and the display gamma: one definition for the
// engine's palette loader and the content compiler that writes palettes.
//
// Layout (little-endian): int16 count (at most 256), then count colours of
// three bytes each (red, green, blue). Colours past the count are black.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace palformat {

inline constexpr int kMaxColors = 256;
inline constexpr size_t kHeaderBytes = 2;

struct SRgb {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool operator==(const SRgb&) const = default;
};

// A decoded resource: the colours it holds and how many of them count.
struct SPalColors {
    int count = 0;
    std::array<SRgb, kMaxColors> colors{};
};

// Reads a resource. A count above 256, or above what the bytes hold, is cut
// to what is there; a negative count holds no colour. False when the bytes
// are too short for the count field.
bool Decode(const uint8_t* bytes, size_t size, SPalColors& out);
// The resource bytes of the first `count` colours (0..256).
std::vector<uint8_t> Encode(const SRgb* colors, int count);

// The load step's correction of one channel for gamma g: the integer part
// of (v x 255^(g-1))^(1/g) + 0.5, that is 255 (v/255)^(1/g) rounded; g of
// exactly 1.0 leaves the value.
uint8_t GammaCorrect(uint8_t v, double g);
// GammaCorrect for all 256 values.
std::array<uint8_t, 256> GammaTable(double g);
// What to store so that the load step gives back `wanted`: for each wanted
// value the stored value whose correction lies nearest to it (the lowest
// of equals). Where the correction skips values, the nearest one it gives.
std::array<uint8_t, 256> InverseGammaTable(double g);

// The gamma the program's application object gives each palette id: 0.7
// for the base palette (id 0), 1.2 for module 1's (1000), 1.4 for the rest.
double ProgramGamma(int32_t paletteId);

} // namespace palformat
