// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The font kinds of the content compiler: a face of DejaVu rasterised with
// FreeType at a pixel size into the visual layer's font picture ('SPR',
// laid out as Visual/Base/FontSheet.h says), and the character list that
// names its glyphs ('IST' entry 1, the same id). Content/README.md
// describes the manifest lines.
#include "Tools/ContentCompiler.h"
#include "Visual/Base/FontSheet.h"

#include <cstdint>
#include <string>
#include <vector>

namespace content {

// The characters every font picture holds, in picture order: ASCII 32 to
// 126, the Windows-1252 quotes, bullet and dashes 0x91 to 0x97, and 0xA0 to
// 0xFF, where 0xB0 is the infinity sign and 0xC9 the ellipsis.
const std::string& FontSheetCharacters();

// The letter spacing the pictures are made for: the fonts add it after
// every glyph, so each glyph's advance is the face's own less this.
inline constexpr int kFontSheetLetterSpacing = 1;

// The faces a font line may name (Sans, Sans-Bold, Serif, Serif-Bold) and
// their files; empty for another name.
std::string FontSheetFaceFile(const std::string& face);

// Rasterises the face file at pixels per em into one-bit glyphs of the ink
// colour, laid out as a font picture. Throws ContentError naming where.
fontsheet::SBuiltSheet RenderFontSheet(const fs::path& faceFile, int pixels, uint8_t ink, const std::string& where);

// SPR ID font-sheet FACE PIXELS ink INDEX [compress]
std::vector<uint8_t> BuildFontSheetResource(const SKindInput& in);
// IST ID font-chars
std::vector<uint8_t> BuildFontCharsResource(const SKindInput& in);

} // namespace content
