// SPDX-License-Identifier: GPL-3.0-or-later
// A lab's picture as a lab container delivers it: the 'sprt' record read in
// either byte order. A record is taken only when it is exactly its pixels
// long, every pixel then shows an index of its own or black, and encoding
// what was read gives the same record back (for pixels that were stored
// 24 higher).
#include "Ruvuzivi/Workbench/LabThumbnail.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact copy, so that a read one byte past the input is caught.
    const std::vector<uint8_t> bytes(data, data + size);
    uint8_t rgb[768];
    for (int i = 0; i < 768; ++i)
        rgb[i] = static_cast<uint8_t>(i * 37);
    const std::vector<uint8_t> map = labthumb::ShownIndexMap(rgb);
    for (const bool ownOrder : {true, false}) {
        labthumb::SPixels pixels;
        if (!labthumb::Decode(bytes.data(), bytes.size(), ownOrder, 10, &pixels))
            continue;
        if (size != 4 + pixels.pixels.size() ||
            pixels.pixels.size() != static_cast<size_t>(pixels.width) * static_cast<size_t>(pixels.height))
            std::abort();
        std::vector<uint8_t> shown = pixels.pixels;
        const SPixelBlock block{shown.data(), pixels.width, pixels.width, pixels.height};
        const std::vector<uint8_t> again = labthumb::Encode(block, map);
        if (again.size() != size)
            std::abort();
        for (size_t i = 4; i < size; ++i)
            if (bytes[i] >= kThumbnailIndexOffset && again[i] != bytes[i])
                std::abort();
    }
    return 0;
}
