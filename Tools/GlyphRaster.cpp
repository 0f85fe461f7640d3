// SPDX-License-Identifier: GPL-3.0-or-later
#include "Tools/GlyphRaster.h"

#include <algorithm>
#include <string>

namespace glyphraster {

// Draws single characters with FreeType into one byte per pixel and cuts them down until they fit
// a text cell. A Rasteriser owns one face; SetPixels comes before Draw and LineGap, as both work
// from the face's current size. Draw hands its bitmap to Trim, so left and top belong to the inked
// box, and FitToCell then removes rows from such a box, moving top along with them.
Rasteriser::Rasteriser(FT_Library library, const std::filesystem::path& file, bool light) : mLight(light)
{
    if (FT_New_Face(library, file.c_str(), 0, &mFace) != 0)
        throw RasterError("FreeType cannot open " + file.string());
}

Rasteriser::~Rasteriser() { FT_Done_Face(mFace); }

bool Rasteriser::Has(uint32_t unicode) const { return FT_Get_Char_Index(mFace, unicode) != 0; }

void Rasteriser::SetPixels(int ppem)
{
    if (FT_Set_Pixel_Sizes(mFace, 0, FT_UInt(ppem)) != 0)
        throw RasterError("FreeType cannot set the pixel size " + std::to_string(ppem));
    mPpem = ppem;
}

Raster Rasteriser::Draw(uint32_t unicode)
{
    // Index 0 is the face's missing-glyph shape, so a character the face lacks is still drawn; Has
    // tells the two apart.
    const FT_UInt index = FT_Get_Char_Index(mFace, unicode);
    const FT_Int32 load = mLight ? FT_LOAD_TARGET_LIGHT : FT_LOAD_TARGET_MONO;
    if (FT_Load_Glyph(mFace, index, load) != 0 ||
        FT_Render_Glyph(mFace->glyph, mLight ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0)
        throw RasterError("FreeType cannot draw U+" + std::to_string(unicode));
    const FT_GlyphSlot slot = mFace->glyph;
    const FT_Bitmap& b = slot->bitmap;
    Raster r;
    // Advances come in 64ths of a pixel; adding 32 rounds to the nearest: 420 gives 452 >> 6 = 7.
    r.advance = int((slot->advance.x + 32) >> 6);
    r.left = slot->bitmap_left;
    r.top = slot->bitmap_top;
    r.width = int(b.width);
    r.height = int(b.rows);
    r.ink.assign(size_t(r.width) * size_t(r.height), 0);
    for (int y = 0; y < r.height; ++y) {
        const uint8_t* row = b.buffer + ptrdiff_t(y) * b.pitch;
        for (int x = 0; x < r.width; ++x) {
            // One-bit rows hold eight pixels a byte, leftmost in the top bit: x = 10 is bit 5 of
            // byte 1.
            const bool ink = b.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x / 8] >> (7 - x % 8)) & 1 : row[x] >= 128;
            r.ink[size_t(y) * size_t(r.width) + size_t(x)] = ink;
        }
    }
    Trim(r);
    return r;
}

int Rasteriser::LineGap() const
{
    const FT_Size_Metrics& m = mFace->size->metrics;
    // The descender is negative, so subtracting it adds: 1216 - (960 + 192) = 64, one pixel.
    return std::max(0, int((m.height - (m.ascender - m.descender) + 32) >> 6));
}

void Rasteriser::Trim(Raster& r)
{
    int x0 = r.width, x1 = -1, y0 = r.height, y1 = -1;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            if (r.ink[size_t(y) * size_t(r.width) + size_t(x)]) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    // No ink, as for a space: the box becomes empty but the advance stays.
    if (x1 < 0) {
        r.width = r.height = 0;
        r.left = r.top = 0;
        r.ink.clear();
        return;
    }
    Raster t = r;
    t.width = x1 - x0 + 1;
    t.height = y1 - y0 + 1;
    t.left = r.left + x0;
    t.top = r.top - y0;
    t.ink.assign(size_t(t.width) * size_t(t.height), 0);
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x)
            t.ink[size_t(y) * size_t(t.width) + size_t(x)] = r.ink[size_t(y + y0) * size_t(r.width) + size_t(x + x0)];
    r = std::move(t);
}

namespace {

// Leaves top alone: a caller that removes a row above the baseline lowers it itself.
void EraseRow(Raster& r, int row)
{
    r.ink.erase(r.ink.begin() + ptrdiff_t(row) * r.width, r.ink.begin() + ptrdiff_t(row + 1) * r.width);
    --r.height;
}

bool BlankRow(const Raster& r, int row)
{
    for (int x = 0; x < r.width; ++x)
        if (r.ink[size_t(row) * size_t(r.width) + size_t(x)])
            return false;
    return true;
}

} // namespace

void FitToCell(Raster& r, int ascent, int descent, int capHeight)
{
    // An erased row brings the next to the same index, so row moves on only past ink. With top 12,
    // ascent 10, capHeight 9 and row 2 blank, top becomes 11 and the scan stops at the capital;
    // the next loop cuts one row more.
    for (int row = 0; r.top > ascent && row < r.height && r.top - row > capHeight;) {
        if (BlankRow(r, row)) {
            EraseRow(r, row);
            --r.top;
        } else {
            ++row;
        }
    }
    while (r.height > 0 && r.top > ascent) {
        EraseRow(r, 0);
        --r.top;
    }
    // Height 12 with top 9 leaves 3 rows below the baseline; a descent of 2 costs one.
    while (r.height > 0 && r.height - r.top > descent)
        EraseRow(r, r.height - 1);
    if (r.height == 0)
        r.width = 0;
}

} // namespace glyphraster
