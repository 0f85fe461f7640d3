// SPDX-License-Identifier: GPL-3.0-or-later
#include "Tools/FontSheetKind.h"

#include "Engine/Core/ResFileFormat.h"
#include "Engine/Display/SpriteFormat.h"
#include "Tools/GlyphRaster.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

#ifndef ZARAVI_DEJAVU_DIR
#define ZARAVI_DEJAVU_DIR "/usr/share/fonts/truetype/dejavu"
#endif

namespace content {
namespace {

// Never drawn: it only marks baselines and glyph edges in the picture.
constexpr uint8_t kSeparator = 255;
constexpr uint8_t kSeparatorForWhite = 254;
constexpr uint8_t kInfinity = 0xB0;

// A lemniscate w x h pixels with strokes of the given width: a pixel is
// ink when at least half of its 4 x 4 samples lie within half a stroke of
// the curve.
glyphraster::Raster Lemniscate(int w, int h, int stroke)
{
    glyphraster::Raster r;
    r.width = w;
    r.height = h;
    r.ink.assign(size_t(w) * size_t(h), 0);
    const double ax = (w - stroke) / 2.0;
    const double ay = (h - stroke) / 2.0;
    constexpr int kSteps = 720;
    std::vector<std::pair<double, double>> curve;
    for (int i = 0; i < kSteps; ++i) {
        const double t = 2 * 3.14159265358979323846 * i / kSteps;
        const double d = 1 + std::sin(t) * std::sin(t);
        // sin t cos t / d peaks at 1 / (2 sqrt 2): scaled so the loops fill h.
        curve.emplace_back(w / 2.0 + ax * std::cos(t) / d, h / 2.0 + ay * std::sin(t) * std::cos(t) / d * 2.8284271);
    }
    const double reach = stroke / 2.0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int inside = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    const double px = x + (sx + 0.5) / 4;
                    const double py = y + (sy + 0.5) / 4;
                    double best = 1e9;
                    for (const auto& [cx, cy] : curve) {
                        best = std::min(best, (px - cx) * (px - cx) + (py - cy) * (py - cy));
                    }
                    inside += best <= reach * reach;
                }
            }
            r.ink[size_t(y) * size_t(w) + size_t(x)] = inside >= 8;
        }
    }
    return r;
}

uint32_t UnicodeOf(uint8_t code)
{
    switch (code) {
    case 0x91: return 0x2018;
    case 0x92: return 0x2019;
    case 0x93: return 0x201C;
    case 0x94: return 0x201D;
    case 0x95: return 0x2022;
    case 0x96: return 0x2013;
    case 0x97: return 0x2014;
    case 0xB0: return 0x221E; // infinity: an unlimited supply
    case 0xC9: return 0x2026; // ellipsis: a cut text, a count above its limit
    default: return code;
    }
}

int ParseNumber(const std::string& word, int lowest, int highest, const std::string& what, const SKindInput& in)
{
    int value = 0;
    const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (word.empty() || ec != std::errc() || ptr != word.data() + word.size()) {
        in.Fail(what + " '" + word + "' is not a number");
    }
    if (value < lowest || value > highest) {
        in.Fail(what + " " + word + " is out of range " + std::to_string(lowest) + " to " + std::to_string(highest));
    }
    return value;
}

struct FreeTypeLibrary {
    FT_Library library = nullptr;
    FreeTypeLibrary()
    {
        if (FT_Init_FreeType(&library) != 0) {
            library = nullptr;
        }
    }
    ~FreeTypeLibrary()
    {
        if (library) {
            FT_Done_FreeType(library);
        }
    }
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
};

// One raster as a glyph of the picture: its image runs from its top row,
// or the baseline row when it lies lower, down to its bottom row, or the
// baseline row when it lies higher; its advance is the face's less the
// letter spacing, widened where the ink would not fit.
fontsheet::SGlyphImage ToSheetGlyph(uint8_t code, const glyphraster::Raster& r, uint8_t ink)
{
    fontsheet::SGlyphImage g;
    g.code = code;
    int left = r.left;
    int advance = std::max(1, r.advance - kFontSheetLetterSpacing);
    if (r.height == 0 || r.width == 0) {
        g.advance = advance;
        g.pixels.assign(size_t(advance), 0);
        return g;
    }
    if (left < 0) {
        advance -= left;
        left = 0;
    }
    // Ink reaching the face's own advance gives up a left-bearing column
    // before the cell widens, so the pitch stays the face's.
    const int overflow = left + r.width - advance;
    if (overflow > 0) {
        left -= std::min(left, overflow);
    }
    advance = std::max(advance, left + r.width);
    g.advance = advance;
    g.ascent = std::max(0, r.top - 1);
    g.descent = std::max(0, r.height - r.top);
    g.pixels.assign(size_t(advance) * size_t(g.Rows()), 0);
    // Ink row i stands top - 1 - i rows above the baseline row.
    for (int i = 0; i < r.height; ++i) {
        const int row = g.ascent - (r.top - 1 - i);
        for (int x = 0; x < r.width; ++x) {
            if (r.ink[size_t(i) * size_t(r.width) + size_t(x)]) {
                g.pixels[size_t(row) * size_t(advance) + size_t(left + x)] = ink;
            }
        }
    }
    return g;
}

} // namespace

const std::string& FontSheetCharacters()
{
    static const std::string chars = [] {
        std::string s;
        for (int c = 0x20; c <= 0x7E; ++c) {
            s.push_back(char(c));
        }
        for (int c = 0x91; c <= 0x97; ++c) {
            s.push_back(char(c));
        }
        for (int c = 0xA0; c <= 0xFF; ++c) {
            s.push_back(char(c));
        }
        return s;
    }();
    return chars;
}

std::string FontSheetFaceFile(const std::string& face)
{
    if (face == "Sans") return "DejaVuSans.ttf";
    if (face == "Sans-Bold") return "DejaVuSans-Bold.ttf";
    if (face == "Serif") return "DejaVuSerif.ttf";
    if (face == "Serif-Bold") return "DejaVuSerif-Bold.ttf";
    return {};
}

fontsheet::SBuiltSheet RenderFontSheet(const fs::path& faceFile, int pixels, uint8_t ink, const std::string& where)
{
    FreeTypeLibrary ft;
    if (!ft.library) {
        throw ContentError(where + ": FreeType does not start");
    }
    std::vector<glyphraster::Raster> rasters;
    const std::string& chars = FontSheetCharacters();
    try {
        glyphraster::Rasteriser face(ft.library, faceFile, false);
        face.SetPixels(pixels);
        for (const char c : chars) {
            const uint32_t unicode = UnicodeOf(uint8_t(c));
            if (!face.Has(unicode)) {
                throw ContentError(where + ": " + faceFile.string() + " has no glyph for U+" + std::to_string(unicode));
            }
            rasters.push_back(face.Draw(unicode));
        }
    } catch (const glyphraster::RasterError& error) {
        throw ContentError(where + ": " + error.what());
    }

    // The face's infinity is a small mathematical sign; on a counter badge
    // it stands for "as many as you like", so it is drawn anew: a figure of
    // eight lying down, as wide as two digits, as high as the lowercase
    // letters, with the face's stem width.
    {
        const auto find = [&](char c) { return rasters[chars.find(c)]; };
        const glyphraster::Raster& zero = find('0');
        const int stem = std::max(1, find('l').width);
        const int xHeight = std::max(4, find('x').top);
        glyphraster::Raster& inf = rasters[chars.find(char(kInfinity))];
        inf = Lemniscate(2 * zero.width + 1, xHeight + 1, stem);
        inf.left = std::max(1, zero.left);
        inf.advance = inf.left + inf.width + std::max(1, zero.advance - zero.left - zero.width);
        inf.top = xHeight + 1;
    }

    // The cell is what the plain ASCII glyphs need; accented capitals and
    // the like come down into it, as bitmap faces draw them, so that the
    // font's line height stays that of its plain text.
    int above = 0;
    int below = 0;
    int capHeight = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
        const glyphraster::Raster& r = rasters[i];
        if (uint8_t(chars[i]) < 0x7F && r.height > 0) {
            above = std::max(above, r.top);
            below = std::max(below, r.height - r.top);
        }
        if (chars[i] == 'H') {
            capHeight = r.top;
        }
    }
    std::vector<fontsheet::SGlyphImage> glyphs;
    for (size_t i = 0; i < chars.size(); ++i) {
        glyphraster::Raster& r = rasters[i];
        if (uint8_t(chars[i]) >= 0x7F) {
            glyphraster::FitToCell(r, above, below, capHeight);
        }
        glyphs.push_back(ToSheetGlyph(uint8_t(chars[i]), r, ink));
    }
    const uint8_t separator = ink == kSeparator ? kSeparatorForWhite : kSeparator;
    fontsheet::SBuiltSheet sheet;
    std::string error;
    if (!fontsheet::BuildFontSheet({ink, 0, separator, 0}, glyphs, sheet, error)) {
        throw ContentError(where + ": " + error);
    }
    return sheet;
}

std::vector<uint8_t> BuildFontSheetResource(const SKindInput& in)
{
    if (in.args.size() != 4 || in.args[2] != "ink") {
        in.Fail("expected 'font-sheet FACE PIXELS ink INDEX'");
    }
    const std::string file = FontSheetFaceFile(in.args[0]);
    if (file.empty()) {
        in.Fail("face '" + in.args[0] + "' is not one of Sans, Sans-Bold, Serif, Serif-Bold");
    }
    const int pixels = ParseNumber(in.args[1], 6, 72, "pixel size", in);
    const int ink = ParseNumber(in.args[3], 1, 255, "ink", in);
    const fs::path path = fs::path(ZARAVI_DEJAVU_DIR) / file;
    if (!fs::is_regular_file(path)) {
        in.Fail(path.string() + " is missing (DejaVu comes with Debian's fonts-dejavu-core package)");
    }
    if (in.noteDependency) {
        in.noteDependency(path);
    }
    const fontsheet::SBuiltSheet sheet = RenderFontSheet(path, pixels, uint8_t(ink), in.where);
    std::vector<uint8_t> bytes = spriteres::EncodeSprite(sheet.width, sheet.height, sheet.pixels, in.compress);
    if (bytes.empty()) {
        in.Fail("the font picture cannot be written");
    }
    return bytes;
}

std::vector<uint8_t> BuildFontCharsResource(const SKindInput& in)
{
    if (!in.args.empty()) {
        in.Fail("expected 'font-chars' with no arguments");
    }
    return resfile::EncodeStringList({FontSheetCharacters()});
}

} // namespace content
