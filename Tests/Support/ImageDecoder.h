// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads a picture file's bytes with FFmpeg's still-image decoders, a reader
// written apart from ours, to check the files the program writes.
#include <cstdint>
#include <optional>
#include <vector>

namespace testsupport {

enum class ImageKind { kBmp, kPcx };

struct DecodedImage {
    int width = 0;
    int height = 0;
    // Rows top first, three bytes a pixel: red, green, blue.
    std::vector<uint8_t> rgb;
};

// Nothing when the decoder refuses the bytes.
std::optional<DecodedImage> DecodeWithFFmpeg(const std::vector<uint8_t>& bytes, ImageKind kind);

} // namespace testsupport
