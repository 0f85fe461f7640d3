// SPDX-License-Identifier: GPL-3.0-or-later
// zaravi-preview: turns a picture of a module resource file back into a PNG
// in its palette's colours, so what the program will show can be looked at.
//
//   zaravi-preview [--palette ID | --palette-source FILE.txt] MODULE.res SPRITE_ID OUT.png
//
// By default the palette is the module's own 'PAL' (module x 1000), read as
// the engine reads it: with the program's gamma for that palette id. With
// --palette-source the colours of a palette source are taken as they stand.
// Index 0 (transparent) is written fully transparent.
#include "Engine/Core/LittleEndian.h"
#include "Engine/Core/ResFileFormat.h"
#include "Engine/Display/SpriteFormat.h"
#include "Platform/Files.h"
#include "Tools/PictureKind.h"

#include <zlib.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Palette = std::array<std::array<uint8_t, 3>, 256>;

// Reads one sprite and a palette and writes them as an indexed PNG. main parses the arguments,
// finds the sprite in the module file with FindResource and decodes it, then takes the colours
// from a palette source text or from a palette resource in the same file. EncodePng joins pixels
// and colours into a byte buffer that is written in one go at the end. Errors end the process here
// with status 1, so callers need no path for a return, while wrong usage gives 2.
[[noreturn]] void Fail(const std::string& message)
{
    std::cerr << "zaravi-preview: " << message << "\n";
    std::exit(1);
}

// The resource (tag, id) of a whole module file, or nothing.
std::optional<Bytes> FindResource(const Bytes& file, ResTag tag, int id)
{
    // The header is decoded from raw bytes, so a file shorter than it has to be turned away first.
    if (file.size() < resfile::kHeaderSize) {
        return std::nullopt;
    }
    const resfile::SHeader header = resfile::DecodeHeader(file.data());
    if (header.magic != resfile::kMagic || header.directoryOffset > file.size()) {
        return std::nullopt;
    }
    // The directory has no count here: it is read up to the end of the file, and a partial entry
    // at the end is ignored. The first entry with the right tag and id wins.
    for (size_t at = header.directoryOffset; at + resfile::kEntrySize <= file.size(); at += resfile::kEntrySize) {
        const resfile::SEntry entry = resfile::DecodeEntry(file.data() + at);
        if (entry.tag == tag && entry.id == id) {
            // The offset is tested first, so the subtraction cannot wrap below zero. Adding offset
            // and size instead could overflow.
            if (entry.offset > file.size() || entry.size > file.size() - entry.offset) {
                return std::nullopt;
            }
            return Bytes(file.begin() + entry.offset, file.begin() + entry.offset + entry.size);
        }
    }
    return std::nullopt;
}

// The program's gamma per palette id (the application object's answer).
double GammaFor(int paletteId)
{
    // Values below 1 darken the middle tones and values above 1 brighten them; 0 and 255 stay as
    // they are.
    if (paletteId == 0) {
        return 0.7;
    }
    return paletteId == 1000 ? 1.2 : 1.4;
}

// A 'PAL' resource as the engine's palette loader turns it into colours.
Palette PaletteFromResource(const Bytes& resource, int paletteId)
{
    Palette palette{};
    if (resource.size() < 2) {
        Fail("the palette resource is too short");
    }
    int count = static_cast<int16_t>(littleendian::Get16(resource.data()));
    // The stored count is signed and not taken at its word: it is cut to 256 and to the whole
    // triples that follow the two count bytes, and a negative one becomes 0. Entries beyond it
    // stay black.
    count = std::max(0, std::min({count, 256, int((resource.size() - 2) / 3)}));
    const double g = GammaFor(paletteId);
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < 3; ++k) {
            const int v = resource[2 + 3 * i + k];
            // Equals 255 * (v / 255)^(1 / g), rounded to the nearest integer. With g = 1.4, a
            // stored 64 becomes 95.
            palette[i][k] = g == 1.0 ? uint8_t(v)
                                     : uint8_t(std::min(255.0, std::floor(std::pow(v * std::pow(255.0, g - 1), 1 / g) + 0.5)));
        }
    }
    return palette;
}

// Appends one PNG chunk: length, four-letter type, data and checksum, with both numbers in
// big-endian order. The length counts the data alone, while the checksum covers type and data,
// which is why start is taken after the length is written.
void PutChunk(Bytes& out, const char* type, const Bytes& data)
{
    const uint32_t length = static_cast<uint32_t>(data.size());
    const uint8_t big[4] = {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
    out.insert(out.end(), big, big + 4);
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uint32_t crc = static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start)));
    const uint8_t c[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
    out.insert(out.end(), c, c + 4);
}

// An 8-bit indexed PNG of the picture, index 0 transparent.
Bytes EncodePng(const spriteres::SSpriteImage& image, const Palette& palette)
{
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const uint32_t w = static_cast<uint32_t>(image.width);
    const uint32_t h = static_cast<uint32_t>(image.height);
    // The bytes after the two sizes say 8 bits per pixel and colour type 3, indexed; the zeros
    // select the standard compression and filtering and no interlacing.
    PutChunk(png, "IHDR",
             {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w), uint8_t(h >> 24), uint8_t(h >> 16),
              uint8_t(h >> 8), uint8_t(h), 8, 3, 0, 0, 0});
    Bytes plte;
    for (const auto& c : palette) {
        plte.insert(plte.end(), c.begin(), c.end());
    }
    PutChunk(png, "PLTE", plte);
    // Holds alpha for index 0 only; PNG treats the entries left out as opaque. The chunk has to
    // stand after PLTE and before IDAT.
    PutChunk(png, "tRNS", {0});
    const int rowBytes = spriteres::RowBytes(image.width);
    Bytes raw;
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0); // no filter
        const uint8_t* row = image.pixels.data() + size_t(y) * rowBytes;
        // Copies only the visible width and leaves out the sprite's row padding. A 3 x 2 picture
        // gives 2 * (1 + 3) = 8 raw bytes.
        raw.insert(raw.end(), row, row + image.width);
    }
    // Goes in as the buffer's capacity and comes back as the compressed size, so the buffer is
    // trimmed before it becomes a chunk.
    uLongf packed = compressBound(static_cast<uLong>(raw.size()));
    Bytes idat(packed);
    if (compress2(idat.data(), &packed, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) {
        Fail("compression failed");
    }
    idat.resize(packed);
    PutChunk(png, "IDAT", idat);
    PutChunk(png, "IEND", {});
    return png;
}

int Usage()
{
    std::cerr << "usage: zaravi-preview [--palette ID | --palette-source FILE.txt] MODULE.res SPRITE_ID OUT.png\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // -1 stands for "not given" and is replaced once the sprite id is known.
    int paletteId = -1;
    std::string paletteSource;
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--palette" && i + 1 < argc) {
            paletteId = std::atoi(argv[++i]);
        } else if (arg == "--palette-source" && i + 1 < argc) {
            // An option without its value fails both tests above and reaches the next branch,
            // where the leading dash leads to the usage text.
            paletteSource = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage();
        } else {
            rest.push_back(arg);
        }
    }
    if (rest.size() != 3) {
        return Usage();
    }
    const std::optional<Bytes> file = platform::ReadWholeFile(rest[0], 256u << 20);
    if (!file) {
        Fail("cannot read " + rest[0]);
    }
    const int spriteId = std::atoi(rest[1].c_str());
    const std::optional<Bytes> sprite = FindResource(*file, MakeResTag("SPR"), spriteId);
    if (!sprite) {
        Fail("no SPR " + rest[1] + " in " + rest[0]);
    }
    spriteres::SSpriteImage image;
    if (const spriteres::SpriteError error = spriteres::DecodeSprite(sprite->data(), sprite->size(), image);
        error != spriteres::SpriteError::None) {
        Fail("SPR " + rest[1] + ": " + spriteres::SpriteErrorText(error));
    }
    Palette palette{};
    // A palette source takes precedence if both options are given, and its colours get no gamma.
    if (!paletteSource.empty()) {
        const std::optional<Bytes> text = platform::ReadWholeFile(paletteSource, 1u << 20);
        if (!text) {
            Fail("cannot read " + paletteSource);
        }
        try {
            palette = content::ParsePaletteSource(*text, paletteSource).colours;
        } catch (const content::ContentError& error) {
            Fail(error.what());
        }
    } else {
        if (paletteId < 0) {
            // Integer division drops the local part: sprite 3005 uses palette 3000.
            paletteId = spriteId / 1000 * 1000;
        }
        const std::optional<Bytes> pal = FindResource(*file, MakeResTag("PAL"), paletteId);
        if (!pal) {
            Fail("no PAL " + std::to_string(paletteId) + " in " + rest[0] + " (give --palette-source)");
        }
        palette = PaletteFromResource(*pal, paletteId);
    }
    const Bytes png = EncodePng(image, palette);
    if (platform::WriteFileAtomically(rest[2], png.data(), png.size()) != platform::WriteResult::Ok) {
        Fail("cannot write " + rest[2]);
    }
    return 0;
}
