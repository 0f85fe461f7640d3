// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The 'palette' resource kind: a colour list in, a 'PAL' resource out.
#include <cstdint>
#include <string>
#include <vector>

#include "Tools/ContentCompiler.h"

namespace content {

// The source: one line per colour, "INDEX RED GREEN BLUE" in decimal, the
// colour as it is to look on screen; blank lines and text after '#' are
// ignored. INDEX runs 10 to 245 (the program's entries), each at most once;
// unlisted entries are black. Throws ContentError naming file and line.
std::vector<uint8_t> CompilePalette(const std::vector<std::string>& lines, int32_t paletteId,
                                    const std::string& file);

// The kind's builder: "palette SOURCE".
std::vector<uint8_t> BuildPalette(const SKindInput& in);

} // namespace content
