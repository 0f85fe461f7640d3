// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The picture kind of the content compiler: SVG drawings rendered with
// librsvg at their pixel size and mapped into a palette, written as 'SPR'
// resources (Engine/Display/SpriteFormat.h). Content/README.md describes
// the manifest line.
#include "Tools/ContentCompiler.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace content {

// A palette source: lines "INDEX R G B" (INDEX 10 to 245, channels 0 to
// 255, the colour as it looks on screen); blank lines and text after '#'
// are ignored; entries not listed are black.
struct SPaletteSource {
    std::array<std::array<uint8_t, 3>, 256> colours{};
    std::array<bool, 256> listed{};
    // The index the engine takes for black: the first entry of 10 to 245
    // that is pure black, else the darkest (lowest index on ties).
    int blackIndex = 0;
};

// Throws ContentError naming name:line on a bad line, and when the palette
// has no pure black among its entries 10 to 245.
SPaletteSource ParsePaletteSource(const std::vector<uint8_t>& text, const std::string& name);

// An RGBA picture (straight alpha, 4 bytes a pixel, rows without padding).
struct SRgbaPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    // The centre of an element with id "origin", when the drawing has one.
    bool hasOrigin = false;
    int originX = 0;
    int originY = 0;
};

// Renders an SVG document at its own pixel size. Throws ContentError.
SRgbaPicture RenderSvg(const std::vector<uint8_t>& svg, const std::string& name);

// Maps a picture into the palette's entries 10 to 245 by nearest colour:
// pixels less than half opaque become index 0 (transparent), opaque pure
// black the palette's black index. With dither, the error of each pixel is
// spread over its neighbours (Floyd-Steinberg). Returns rows padded to
// spriteres::RowBytes(width), the padding 0.
std::vector<uint8_t> MapToPalette(const SRgbaPicture& picture, const SPaletteSource& palette, bool dither);

// TAG ID picture SOURCE.svg palette PALETTE.txt [origin X Y] [dither] [compress]
std::vector<uint8_t> BuildPicture(const SKindInput& in);

} // namespace content
