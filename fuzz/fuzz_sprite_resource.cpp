// SPDX-License-Identifier: GPL-3.0-or-later
// Picture resources as the module files deliver them: an 'SPR' (raw or
// compressed) decoded whole, and the same bytes read as an 'HT#' hot-spot
// list. Decoding must refuse what it cannot take, never read past the input.
#include "Engine/Display/SpriteFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact copy, so that a read one byte past the input is caught.
    const std::vector<uint8_t> bytes(data, data + size);
    spriteres::SSpriteImage image;
    const spriteres::SpriteError error = spriteres::DecodeSprite(bytes.data(), bytes.size(), image);
    if (error == spriteres::SpriteError::None &&
        image.pixels.size() != size_t(spriteres::RowBytes(image.width)) * size_t(image.height)) {
        std::abort();
    }
    const std::vector<spriteres::SHotSpot> spots = spriteres::DecodeHotSpots(bytes.data(), bytes.size());
    if (spots.size() != size / spriteres::kHotSpotRecordSize) {
        std::abort();
    }
    return 0;
}
