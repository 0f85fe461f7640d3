// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The spot, spot-group and cursor kinds of the content compiler: 'SPT'
// hot spots from a rectangle or from the opaque pixels of a drawing,
// 'SP#' groups of spot ids, and 'CUR' cursors (Engine/Display/SpotFormat.h).
// Content/README.md describes the manifest lines.
#include "Tools/ContentCompiler.h"

#include <cstdint>
#include <vector>

namespace content {

std::vector<uint8_t> BuildSpot(const SKindInput& in);
std::vector<uint8_t> BuildSpotGroup(const SKindInput& in);
std::vector<uint8_t> BuildCursor(const SKindInput& in);

// A spot over the opaque pixels (alpha at least half) of an RGBA picture
// whose top-left pixel lies at (x, y): the engine reads right and bottom
// as exclusive, so the spot covers exactly those pixels.
std::vector<uint8_t> SpotFromMask(const std::vector<uint8_t>& rgba, int width, int height, int x, int y);

} // namespace content
