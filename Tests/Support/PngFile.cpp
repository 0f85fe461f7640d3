// SPDX-License-Identifier: GPL-3.0-or-later
#include "Support/PngFile.h"

#include <zlib.h>

#include <fstream>
#include <string>

namespace testsupport {

namespace {

// Builds a complete PNG in memory and then writes it out in one go. WritePalettedPng assembles the
// header, palette and compressed pixel data, and PutChunk wraps each in its length, type and
// checksum. Put32 stores numbers high byte first, as PNG requires: 640 becomes 00 00 02 80.
void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data)
{
    // The length counts the data alone, but the checksum covers the type and the data, hence the
    // joined body.
    Put32(png, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    Put32(png, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

} // namespace

bool WritePalettedPng(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& indexes,
                      const std::array<std::array<uint8_t, 3>, 256>& palette, int scale)
{
    if (width <= 0 || height <= 0 || scale <= 0 || indexes.size() < static_cast<size_t>(width) * height)
        return false;
    const int outWidth = width * scale;
    const int outHeight = height * scale;
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    Put32(header, static_cast<uint32_t>(outWidth));
    Put32(header, static_cast<uint32_t>(outHeight));
    header.insert(header.end(), {8, 3, 0, 0, 0}); // 8-bit indexes
    PutChunk(png, "IHDR", header);
    std::vector<uint8_t> colours;
    for (const auto& colour : palette)
        colours.insert(colours.end(), colour.begin(), colour.end());
    PutChunk(png, "PLTE", colours);
    std::vector<uint8_t> rows;
    for (int y = 0; y < outHeight; ++y) {
        // PNG puts a filter byte before each row, so a row takes outWidth + 1 bytes.
        rows.push_back(0); // no filter
        // Integer division repeats the pixels: at scale 2, x from 0 to 5 reads columns 0, 0, 1, 1,
        // 2, 2.
        for (int x = 0; x < outWidth; ++x)
            rows.push_back(indexes[static_cast<size_t>(y / scale) * width + x / scale]);
    }
    // Room for the worst case; compress2 then sets size to the bytes really used, and packed is
    // cut to that.
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    std::vector<uint8_t> packed(size);
    if (compress2(packed.data(), &size, rows.data(), static_cast<uLong>(rows.size()), 9) != Z_OK)
        return false;
    packed.resize(size);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    // Opened only now, so refused arguments or a failed compression leave an existing file as it
    // was.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(out);
}

} // namespace testsupport
