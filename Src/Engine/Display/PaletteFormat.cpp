// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/PaletteFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace palformat {

// Turns palettes into stored bytes and back, and works out the gamma tables for their channels.
// Decode and Encode mirror each other and both hold the count to 256, so what Encode writes Decode
// reads back the same. InverseGammaTable searches the table that GammaTable builds from
// GammaCorrect, so both directions share one rounding.
bool Decode(const uint8_t* bytes, size_t size, SPalColors& out)
{
    out = SPalColors{};
    if (!bytes || size < kHeaderBytes)
        return false;
    const int16_t stated = static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
    const size_t held = (size - kHeaderBytes) / 3;
    size_t count = stated < 0 ? 0 : static_cast<size_t>(stated);
    // The bytes decide as much as the count: 9 bytes that state 5 colours hold (9 - 2) / 3 = 2, so
    // two are read and the odd byte is ignored.
    count = std::min({count, held, static_cast<size_t>(kMaxColors)});
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* c = bytes + kHeaderBytes + 3 * i;
        out.colors[i] = {c[0], c[1], c[2]};
    }
    out.count = static_cast<int>(count);
    return true;
}

std::vector<uint8_t> Encode(const SRgb* colors, int count)
{
    if (count < 0)
        count = 0;
    if (count > kMaxColors)
        count = kMaxColors;
    std::vector<uint8_t> out;
    out.reserve(kHeaderBytes + 3 * static_cast<size_t>(count));
    out.push_back(static_cast<uint8_t>(count & 0xFF));
    out.push_back(static_cast<uint8_t>(count >> 8));
    for (int i = 0; i < count; ++i) {
        out.push_back(colors[i].red);
        out.push_back(colors[i].green);
        out.push_back(colors[i].blue);
    }
    return out;
}

uint8_t GammaCorrect(uint8_t v, double g)
{
    // A gamma of 0 would divide by zero in the exponent 1 / g.
    if (g == 1.0 || g <= 0.0)
        return v;
    const double corrected = std::pow(v * std::pow(255.0, g - 1.0), 1.0 / g) + 0.5;
    // Caught before the cast, because a double too large for uint8_t has no defined conversion: v
    // = 255 comes to about 255.5 and ends here.
    if (corrected >= 255.0)
        return 255;
    return static_cast<uint8_t>(corrected);
}

std::array<uint8_t, 256> GammaTable(double g)
{
    std::array<uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v)
        table[static_cast<size_t>(v)] = GammaCorrect(static_cast<uint8_t>(v), g);
    return table;
}

std::array<uint8_t, 256> InverseGammaTable(double g)
{
    const std::array<uint8_t, 256> forward = GammaTable(g);
    std::array<uint8_t, 256> inverse{};
    for (int wanted = 0; wanted < 256; ++wanted) {
        int best = 0;
        int bestDistance = 1 << 30;
        for (int v = 0; v < 256; ++v) {
            const int d = std::abs(forward[static_cast<size_t>(v)] - wanted);
            if (d < bestDistance) {
                bestDistance = d;
                best = v;
            }
        }
        inverse[static_cast<size_t>(wanted)] = static_cast<uint8_t>(best);
    }
    return inverse;
}

double ProgramGamma(int32_t paletteId)
{
    if (paletteId == 0)
        return 0.7;
    if (paletteId == 1000)
        return 1.2;
    return 1.4;
}

} // namespace palformat
