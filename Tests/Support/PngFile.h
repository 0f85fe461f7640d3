// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writes an 8-bit paletted picture as a PNG file, for pictures a test
// leaves to look at (the composed screen, a sheet of parts).
#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace testsupport {

// width x height indexes (rows without padding) in the palette's colours
// {red, green, blue}; each pixel drawn scale x scale. False when the file
// cannot be written.
bool WritePalettedPng(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& indexes,
                      const std::array<std::array<uint8_t, 3>, 256>& palette, int scale = 1);

} // namespace testsupport
