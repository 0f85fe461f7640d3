// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The part kinds of the content compiler: the part-type table ('BTP'),
// inventory lists ('INV'), part definitions (the part code as the tag),
// model value records ('RSM', 'VSR', 'CPM', 'INP', 'JFT', 'ISR', 'DIM'),
// appearances ('CGO', legs from the drawing's marks) and the two picture
// sheets of a part. Their layouts are the parts' own
// (Ruvuzivi/Parts/Records/PartRecords.h). Content/README.md describes the
// manifest lines.
#include "Tools/ContentCompiler.h"

#include <cstdint>
#include <string>
#include <vector>

namespace content {

std::vector<uint8_t> BuildPartTypes(const SKindInput& in);
std::vector<uint8_t> BuildInventory(const SKindInput& in);
std::vector<uint8_t> BuildPartDefinition(const SKindInput& in);
std::vector<uint8_t> BuildModelRecord(const SKindInput& in);
std::vector<uint8_t> BuildAppearance(const SKindInput& in);
std::vector<uint8_t> BuildPartStrip(const SKindInput& in);
// A meter channel's probe list ('TIV'): CODE ID pairs on the line.
std::vector<uint8_t> BuildProbeList(const SKindInput& in);

// What a part value text means exactly as {mantissa, exponent}: decimal
// digits with an optional point, an optional exponent (e-3) and an optional
// SI prefix (p n u m k M G): "4.7k" is {47, 2}, "470m" {47, -2}, "0" {0, 0}.
// Trailing zeros of the digits go into the exponent. False for a text that
// is no number, is not finite, or has more digits than a 16-bit mantissa.
bool ParsePartValue(const std::string& text, int16_t& mantissa, int16_t& exponent);

// The cross-resource checks of the part resources of one module: every
// inventory code in the part-type table and with its definition, every
// definition's appearance and model records present and of their size, a
// battery's internal resistance that cannot fail, and every appearance's
// two picture sheets of cell x rows x 4.
void CheckPartResources(const SModuleContent& content);

} // namespace content
