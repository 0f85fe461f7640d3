// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Our own bitmap font file: the faces the program draws its engine texts
// with, rasterised once at build time (Tools/FontTool.cpp) so that the
// program only ever reads bitmaps. The build tool writes files with
// SerializeFontFile and the program reads them with ParseFontFile; both
// follow the one layout below.
//
// Layout (little-endian; every offset counts from the start of the file):
//   header, 32 bytes
//     0  magic "ZVFONT\r\n"
//     8  uint16 version (1)
//    10  uint16 face count (1 to kMaxFontFaces)
//    12  uint32 size of the whole file
//    16  uint32 offset of the face table (32)
//    20  uint32 CRC-32 of every byte after the header
//    24  8 bytes, zero
//   face table: face count records of 72 bytes
//     0  char[32] face name, printable ASCII, zero-padded (at least one zero)
//    32  int16 nominal height, int16 nominal width, int16 weight,
//        uint8 italic (0 or 1), uint8 zero
//    40  int16 ascent, int16 descent (ascent + descent = the cell height),
//        int16 internal leading, int16 external leading
//    48  int16 average character width, int16 widest advance
//    52  uint8 first character, last character, default character,
//        break character
//    56  uint32 offset of the face's glyph records
//    60  uint16 glyph count, uint16 zero
//    64  uint32 offset of the face's glyph bits, uint32 their size
//   glyph records: 16 bytes each, in rising character order, no code twice
//     0  uint8 character code, uint8 zero
//     2  int16 advance (0 or more)
//     4  int16 left: the bitmap's first column relative to the pen
//     6  int16 top: the bitmap's first row relative to the cell's top
//     8  uint16 bitmap width, uint16 bitmap height (at most kMaxGlyphSide)
//    12  uint32 offset of the bitmap within the face's glyph bits
//   glyph bits: each bitmap's rows top first, (width + 7) / 8 bytes a row,
//   the leftmost pixel in the high bit, 1 = ink.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

inline constexpr char kFontFileMagic[8] = {'Z', 'V', 'F', 'O', 'N', 'T', '\r', '\n'};
inline constexpr uint16_t kFontFileVersion = 1;
inline constexpr size_t kFontHeaderSize = 32;
inline constexpr size_t kFontFaceRecordSize = 72;
inline constexpr size_t kFontGlyphRecordSize = 16;
inline constexpr size_t kFontFaceNameSize = 32;
inline constexpr int kMaxFontFaces = 64;
inline constexpr int kMaxGlyphSide = 512;
// Bigger than any face set could need; a file larger than this is not ours.
inline constexpr size_t kMaxFontFileSize = 16u << 20;

struct FontGlyph {
    uint8_t code = 0;
    int16_t advance = 0;
    int16_t left = 0;
    int16_t top = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    // Rows top first, RowBytes() bytes each, high bit leftmost, 1 = ink.
    std::vector<uint8_t> bits;

    size_t RowBytes() const { return (size_t(width) + 7) / 8; }
    bool Ink(int x, int y) const { return (bits[size_t(y) * RowBytes() + size_t(x) / 8] >> (7 - x % 8)) & 1; }
};

struct FontFace {
    std::string name;
    // What the face answers to when a font is asked for.
    int16_t nominalHeight = 0;
    int16_t nominalWidth = 0;
    int16_t weight = 400;
    bool italic = false;
    // What it measures.
    int16_t ascent = 0;
    int16_t descent = 0;
    int16_t internalLeading = 0;
    int16_t externalLeading = 0;
    int16_t averageWidth = 0;
    int16_t maxWidth = 0;
    uint8_t firstChar = 0;
    uint8_t lastChar = 0;
    uint8_t defaultChar = 0;
    uint8_t breakChar = ' ';
    // In rising code order.
    std::vector<FontGlyph> glyphs;
    // Index into glyphs per character code, -1 where the face has none.
    std::array<int16_t, 256> index{};

    int Height() const { return ascent + descent; }
    // The glyph that draws `code`: its own, else the face's default glyph.
    const FontGlyph& GlyphFor(uint8_t code) const;
    // Fills `index` (and first/last character) from `glyphs`.
    void BuildIndex();
};

struct FontFileData {
    std::vector<FontFace> faces;
};

// Checks every count, offset and length against the bytes before using it;
// nothing is taken from a file that fails any check. `error` gets a short
// description of the first fault found. The checksum test can be left out
// so that a fuzzer reaches the structural checks behind it.
std::optional<FontFileData> ParseFontFile(const uint8_t* data, size_t size, std::string* error = nullptr,
                                          bool verifyChecksum = true);

// The bytes of a file holding `font`; empty (with `error` set) when the
// faces break a rule of the layout (a bad name, a glyph too large, a default
// character the face lacks, ...).
std::vector<uint8_t> SerializeFontFile(const FontFileData& font, std::string* error = nullptr);

uint32_t FontFileCrc32(const uint8_t* data, size_t size);

} // namespace platform
