// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The picture of a bitmap font: how its glyphs are laid out in one 8-bit
// picture, read back glyph by glyph (for the fonts that draw from it) and
// built from glyph images (for the content compiler), so that both sides
// share one layout.
//
// The picture (pixels top row first, 0 = transparent):
//   (0, 0)  the font's native ink colour;
//   (0, 1)  the raise colour, 0 when the font has none;
//   column 0 from row 2 down: every non-zero pixel marks the baseline row of
//           one strip of glyphs, 10 strips at most (further markers are not
//           looked at); the markers' colour is the separator colour;
//   along a baseline row, from column 1 on: each glyph is a run of pixels
//           not of the separator colour, closed by a separator pixel; its
//           width is the glyph's advance. A run still open at the right
//           edge is no glyph;
//   in a glyph's last column: a separator pixel above its top row and one
//           below its bottom row give its vertical extent. A raise-colour
//           pixel on the way up marks a raised glyph: only the rows above it
//           are the glyph's image, drawn as high above the baseline as it
//           stands in the picture, with no descent.
// The character list names the glyphs' character codes in the order they
// are found (strips top to bottom, glyphs left to right).
//
// Reading never looks outside the picture: a glyph whose last column has no
// separator pixel above or below it within the picture, a picture with more
// glyphs than the list has characters, and a picture too small or too short
// for its stated size are refused, never half-used.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fontsheet {

inline constexpr int kMaxStrips = 10;
inline constexpr int kFirstMarkerRow = 2;

// One glyph as the picture gives it.
struct SSheetGlyph {
    uint8_t code = 0;     // its character, from the list
    int16_t advance = 0;  // the run's width
    int16_t ascent = 0;   // rows above the baseline row where the image starts
    int16_t descent = 0;  // rows below the baseline row (0 for a raised glyph)
    int16_t height = 0;   // rows of the image
    bool raised = false;
    int16_t x = 0;        // the image's top-left pixel in the picture
    int16_t y = 0;
    int32_t offset = 0;   // y x row bytes + x: where the image starts in the pixels
};

struct SFontSheet {
    uint8_t nativeInk = 0;
    uint8_t raiseColour = 0;
    uint8_t separator = 0;
    int strips = 0;
    std::vector<SSheetGlyph> glyphs; // in the order found
    // The largest descent of any glyph read.
    int16_t maxDescent = 0;
};

enum class SheetError {
    None,
    BadSize,             // width or height not positive, row bytes below the width
    Truncated,           // fewer pixel bytes than height x row bytes
    NoMarker,            // no baseline marker in column 0 from row 2 down
    TooManyGlyphs,       // more glyphs than the list has characters
    NoTopSeparator,      // a glyph's last column has no separator pixel above it
    NoBottomSeparator,   // ... or none below it
};

const char* SheetErrorText(SheetError error);

// Reads the picture: width x height pixels, rows of rowBytes bytes top row
// first, in size bytes; chars are the count characters of the list. On an
// error out says how far reading got (errorGlyph: the glyph's index) and
// must not be used.
SheetError ReadFontSheet(const uint8_t* pixels, size_t size, int width, int height, int rowBytes,
                         const uint8_t* chars, size_t charCount, SFontSheet& out, int* errorGlyph = nullptr);

// What a font keeps per character code, with the two line metrics that
// follow from them: maximum ascent (over the codes 0 to 254) and line
// height = maximum ascent + E + 1, E the largest height - ascent among the
// codes 0 to 254 whose height exceeds their ascent. A character listed
// twice keeps its last glyph.
struct SCodeMetrics {
    bool hasGlyph = false;
    int16_t advance = 0;
    int16_t ascent = 0;
    int16_t descent = 0;
    int16_t height = 0;
    int32_t offset = 0;
};
struct SFontMetrics {
    std::array<SCodeMetrics, 256> codes{};
    int16_t maxAscent = 0;
    int16_t maxDescent = 0;
    int16_t lineHeight = 0;
};
SFontMetrics MetricsOf(const SFontSheet& sheet);

// ------------------------------------------------------------------ building

// A glyph to place: advance columns wide. An ordinary glyph's image is
// ascent + 1 + descent rows (the baseline row included); a raised glyph's
// image is height rows whose bottom row stands lift + 1 rows above the
// baseline row (lift rows from the baseline up, then the raise pixel).
struct SGlyphImage {
    uint8_t code = 0;
    int advance = 1;
    int ascent = 0;
    int descent = 0;
    bool raised = false;
    int lift = 0;      // raised only
    int height = 0;    // raised only
    std::vector<uint8_t> pixels; // advance x rows, row by row; 0 = transparent
    int Rows() const { return raised ? height : ascent + 1 + descent; }
};

struct SSheetOptions {
    uint8_t ink = 0;        // the native ink colour, not 0
    uint8_t raise = 0;      // 0: no raised glyphs
    uint8_t separator = 0;  // not 0, not the ink nor the raise colour
    int width = 0;          // the picture's width; 0: the narrowest that fits in 10 strips
};

struct SBuiltSheet {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // height rows of RowBytes(width), padding 0
    std::string chars;           // the character list, in picture order
};

// Lays the glyphs out in their order. Returns false with a message when
// they cannot be laid out so that reading gives them back exactly (a glyph
// pixel of the separator colour, a raise pixel where it would be read, no
// room in 10 strips at the width asked, ...).
bool BuildFontSheet(const SSheetOptions& options, const std::vector<SGlyphImage>& glyphs, SBuiltSheet& out,
                    std::string& error);

// Bytes of one picture row: the width raised to the next multiple of 4.
constexpr int SheetRowBytes(int width) { return (width + 3) / 4 * 4; }

} // namespace fontsheet
