// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The colour maps of statics, animations and the scanning highlight: a
// 256-entry table in which every index stands for itself except those a
// list of pairs changes.
#include <cstdint>

// Fills `map` (256 entries) from `pairs`: a little-endian 16-bit count, then
// that many (from, to) bytes, each offset by `base`. A pair that names a
// colour past the palette changes nothing, so nothing is written outside
// the map.
void FillColorMap(uint8_t* map, const uint8_t* pairs, int32_t base);
