// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/ColorMap.h"

// Starts from the identity table and applies the pairs in order, so a repeated source colour keeps
// its last target.
void FillColorMap(uint8_t* map, const uint8_t* pairs, int32_t base)
{
    for (int i = 0; i < 256; ++i)
        map[i] = static_cast<uint8_t>(i);
    const int16_t count = static_cast<int16_t>(pairs[0] | (pairs[1] << 8));
    for (int16_t i = 0; i < count; ++i) {
        const int32_t from = pairs[2 + 2 * i] + base;
        const int32_t to = pairs[3 + 2 * i] + base;
        if (from < 0 || from > 255 || to < 0 || to > 255)
            continue;
        // Targets are not chained: with base 0, pairs (1, 2) and (2, 3) leave map[1] at 2.
        map[from] = static_cast<uint8_t>(to);
    }
}
