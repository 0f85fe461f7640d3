// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Glyphs drawn by FreeType as one-bit pixels, shared by the build-time font
// tools: the engine's font file (FontTool.cpp) and the visual layer's font
// pictures (FontSheetKind.cpp).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace glyphraster {

// A face or glyph FreeType cannot use; the text says which.
class RasterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One glyph as FreeType drew it, trimmed to its ink.
struct Raster {
    int advance = 0;
    int left = 0;
    int top = 0;  // rows above the baseline
    int width = 0;
    int height = 0;
    std::vector<uint8_t> ink;  // width * height, 1 = ink
};

class Rasteriser {
public:
    // light: light hinting, anti-aliased, then cut at half coverage; else
    // the hinter's own one-bit outlines (crisp at small sizes).
    Rasteriser(FT_Library library, const std::filesystem::path& file, bool light);
    ~Rasteriser();
    Rasteriser(const Rasteriser&) = delete;
    Rasteriser& operator=(const Rasteriser&) = delete;

    bool Has(uint32_t unicode) const;
    void SetPixels(int ppem);
    Raster Draw(uint32_t unicode);

    int Ppem() const { return mPpem; }
    double UnitsPerEm() const { return mFace->units_per_EM; }
    // Ascender to descender in font units: the line the face was drawn on.
    double DesignLine() const { return double(mFace->ascender - mFace->descender); }
    // The space between lines the face's designer asked for, in pixels.
    int LineGap() const;

private:
    // Drops empty rows and columns at the edges so that each bitmap is only
    // as large as its ink.
    static void Trim(Raster& r);

    FT_Face mFace = nullptr;
    bool mLight = false;
    int mPpem = 0;
};

// Keeps a glyph inside a cell of ascent rows above the baseline and descent
// rows below it: a mark standing too high above a capital (whose top is
// capHeight rows above the baseline) first loses the empty rows between it
// and the letter (coming down onto it, as bitmap faces draw accented
// capitals), and only then its top rows; what hangs too low loses its
// bottom rows.
void FitToCell(Raster& r, int ascent, int descent, int capHeight);

} // namespace glyphraster
