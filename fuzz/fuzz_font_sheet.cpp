// SPDX-License-Identifier: GPL-3.0-or-later
// A font picture with its character list, as a font reads them from a module
// file: byte 0 is the list's length n, bytes 1 to n the list, the rest an
// 'SPR' resource (raw or compressed). When the rest is no readable picture,
// it is taken as raw pixels, the byte after the list giving the width. The
// reader must refuse what it cannot take and never read past the picture;
// every glyph it gives must lie inside it.
#include "Engine/Display/SpriteFormat.h"
#include "Visual/Base/FontSheet.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(const std::vector<uint8_t>& pixels, int width, int height, const std::vector<uint8_t>& chars)
{
    const int rowBytes = spriteres::RowBytes(width);
    fontsheet::SFontSheet sheet;
    const fontsheet::SheetError error =
        fontsheet::ReadFontSheet(pixels.data(), pixels.size(), width, height, rowBytes, chars.data(), chars.size(),
                                 sheet);
    if (error != fontsheet::SheetError::None) {
        return;
    }
    if (sheet.glyphs.size() > chars.size() || sheet.strips > fontsheet::kMaxStrips) {
        std::abort();
    }
    for (const fontsheet::SSheetGlyph& g : sheet.glyphs) {
        if (g.advance < 1 || g.height < 0 || g.x < 1 || g.y < 0 || g.x + g.advance > width ||
            g.y + g.height > height || g.offset != g.y * rowBytes + g.x) {
            std::abort();
        }
    }
    const fontsheet::SFontMetrics metrics = fontsheet::MetricsOf(sheet);
    if (metrics.lineHeight < metrics.maxAscent + 1) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    const size_t n = data[0];
    if (size < 1 + n) {
        return 0;
    }
    // Exact copies, so that a read one byte past either is caught.
    const std::vector<uint8_t> chars(data + 1, data + 1 + n);
    const std::vector<uint8_t> rest(data + 1 + n, data + size);
    spriteres::SSpriteImage image;
    if (spriteres::DecodeSprite(rest.data(), rest.size(), image) == spriteres::SpriteError::None) {
        const std::vector<uint8_t> pixels = image.pixels;
        Check(pixels, image.width, image.height, chars);
        return 0;
    }
    if (rest.size() < 2) {
        return 0;
    }
    const int width = rest[0] + 1;
    const std::vector<uint8_t> pixels(rest.begin() + 1, rest.end());
    const int height = int(pixels.size() / size_t(spriteres::RowBytes(width)));
    // One row more than the bytes hold must be refused, not read.
    Check(pixels, width, height + 1, chars);
    if (height > 0) {
        Check(pixels, width, height, chars);
    }
    return 0;
}
