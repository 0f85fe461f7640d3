// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The movie kind of the content compiler: a 'MOV' resource names the movie
// file (relative to the resource folder) as text ending in a zero byte.
#include "Tools/ContentCompiler.h"

#include <cstdint>
#include <vector>

namespace content {

// TAG ID movie FILE
std::vector<uint8_t> BuildMovieName(const SKindInput& in);

} // namespace content
