// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writing a test's module resource files: little-endian fields, the pixels
// of 8-bit pictures, and the file itself under the engine's own name.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Engine/Core/ResFileFormat.h"
#include "Engine/Display/SpriteFormat.h"
#include "Support/TempFolder.h"

namespace testsupport {

inline void Put16(std::vector<uint8_t>& v, int32_t x)
{
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
inline void Put32(std::vector<uint8_t>& v, int32_t x)
{
    Put16(v, x);
    Put16(v, x >> 16);
}

// Pixels of a w x h picture, rows padded to 4 bytes (the padding 0), each
// (x, y) given by f.
template <typename F>
std::vector<uint8_t> Pixels(int w, int h, F f)
{
    const int rowBytes = spriteres::RowBytes(w);
    std::vector<uint8_t> p(static_cast<size_t>(rowBytes) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p[static_cast<size_t>(y * rowBytes + x)] = f(x, y);
    return p;
}

// A w x h picture of one colour, the row padding included.
inline std::vector<uint8_t> Filled(int w, int h, uint8_t colour)
{
    return std::vector<uint8_t>(static_cast<size_t>(spriteres::RowBytes(w)) * static_cast<size_t>(h), colour);
}

// Module `module`'s resource file, "Zaravi<module>.res", in the folder.
inline void WriteModuleFile(const std::filesystem::path& folder, int module, const resfile::CResFileWriter& writer)
{
    const std::vector<uint8_t> bytes = writer.Build();
    WriteText(folder / ("Zaravi" + std::to_string(module) + ".res"), std::string(bytes.begin(), bytes.end()));
}

} // namespace testsupport
