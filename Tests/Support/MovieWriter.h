// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writes small test movies with FFmpeg's libraries: FFV1 pictures (exact
// colours) in an AVI file, with an optional tone as 16-bit PCM sound.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace testsupport {

struct SMovieSpec {
    int width = 32;
    int height = 24;
    int frames = 30;
    // Frames a second as a fraction: 15/1, or 1/2 for one frame in two seconds.
    int rateNum = 15;
    int rateDen = 1;
    bool sound = false;
    uint32_t soundRate = 22050;
    // Blue, green, red bytes of frame n (width x height x 3); the default
    // fills frame n with the grey level n * 8.
    std::function<std::vector<uint8_t>(int n)> picture;
};

// False when FFmpeg refuses (the test then fails on it).
bool WriteTestMovie(const std::filesystem::path& file, const SMovieSpec& spec);

// A picture of one colour.
std::vector<uint8_t> FlatPicture(int width, int height, uint8_t red, uint8_t green, uint8_t blue);

} // namespace testsupport
