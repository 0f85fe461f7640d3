// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/Base/FontSheet.h"

#include <algorithm>

namespace fontsheet {

const char* SheetErrorText(SheetError error)
{
    switch (error) {
    case SheetError::None: return "no error";
    case SheetError::BadSize: return "the font picture's size is not usable";
    case SheetError::Truncated: return "the font picture holds fewer pixels than its size says";
    case SheetError::NoMarker: return "the font picture has no baseline marker in its first column";
    case SheetError::TooManyGlyphs: return "the font picture holds more glyphs than its character list names";
    case SheetError::NoTopSeparator: return "a glyph of the font picture has no separator pixel above it";
    case SheetError::NoBottomSeparator: return "a glyph of the font picture has no separator pixel below it";
    }
    // Reached only by a value outside the enumeration.
    return "unknown error";
}

// Finds the baselines in column 0, then walks each baseline row from left to right: a stretch
// without the separator colour is one glyph, and that glyph's last column gives its vertical
// extent. After an error, out keeps what was read so far, and errorGlyph is set only when the
// fault belongs to one glyph.
SheetError ReadFontSheet(const uint8_t* pixels, size_t size, int width, int height, int rowBytes,
                         const uint8_t* chars, size_t charCount, SFontSheet& out, int* errorGlyph)
{
    out = SFontSheet{};
    if (errorGlyph) {
        *errorGlyph = -1;
    }
    // Positions and sizes are stored as int16_t, hence the upper limits.
    if (width <= 0 || height <= 0 || rowBytes < width || width > INT16_MAX || height > INT16_MAX) {
        return SheetError::BadSize;
    }
    // Dividing avoids an overflow in rowBytes * height. With 1000 bytes and 64 per row, 15 whole
    // rows fit, so a height of 16 is refused. The last row needs its padding too.
    if (pixels == nullptr || size / size_t(rowBytes) < size_t(height)) {
        return SheetError::Truncated;
    }
    if (chars == nullptr) {
        // Without a character list the first glyph found ends in TooManyGlyphs.
        charCount = 0;
    }
    const auto at = [&](int x, int y) { return pixels[size_t(y) * size_t(rowBytes) + size_t(x)]; };

    out.nativeInk = at(0, 0);
    // 0 means that the sheet has no raise colour and every glyph is read as an ordinary one.
    out.raiseColour = height > 1 ? at(0, 1) : 0;

    std::vector<int> baselines;
    for (int y = kFirstMarkerRow; y < height && int(baselines.size()) < kMaxStrips; ++y) {
        // Any nonzero pixel marks a baseline. When the markers differ in colour, the last one read
        // sets the separator; rows after the kMaxStrips-th marker are not looked at.
        if (at(0, y) != 0) {
            baselines.push_back(y);
            out.separator = at(0, y);
        }
    }
    if (baselines.empty()) {
        return SheetError::NoMarker;
    }
    out.strips = int(baselines.size());
    const uint8_t sep = out.separator;
    const uint8_t raise = out.raiseColour;

    // Runs on across the strips: the character list follows the glyphs from left to right, strip
    // after strip from the top.
    size_t next = 0;
    for (const int base : baselines) {
        int runStart = -1;
        for (int x = 1; x < width; ++x) {
            const bool isSep = at(x, base) == sep;
            if (runStart < 0) {
                // Neighbouring separator pixels open no run, so wider gaps between glyphs yield no
                // empty glyphs.
                if (!isSep) {
                    runStart = x;
                }
                continue;
            }
            if (!isSep) {
                continue;
            }
            // The run [runStart, x - 1] is closed: one glyph.
            const int index = int(out.glyphs.size());
            if (next >= charCount) {
                if (errorGlyph) {
                    *errorGlyph = index;
                }
                return SheetError::TooManyGlyphs;
            }
            SSheetGlyph g;
            g.code = chars[next++];
            // The separator column is not part of the glyph: a run from column 1 closed at column
            // 6 has advance 5, and its column 5 is the one measured.
            g.advance = int16_t(x - runStart);
            const int px = x - 1;

            // Upward from the baseline row itself.
            int counted = 0;       // rows counted since the start or the raise pixel
            int belowRaise = -1;   // g: rows counted below the raise pixel, once one is met
            int y = base;
            for (; y >= 0; --y) {
                const uint8_t p = at(px, y);
                if (p == sep) {
                    break;
                }
                // Only the first raise pixel splits the count; a later one is an image row like
                // any other.
                if (raise != 0 && p == raise && belowRaise < 0) {
                    belowRaise = counted;
                    counted = 0;
                    continue;
                }
                ++counted;
            }
            // The climb left the picture without meeting a separator, so the top of the glyph is
            // unknown.
            if (y < 0) {
                if (errorGlyph) {
                    *errorGlyph = index;
                }
                return SheetError::NoTopSeparator;
            }
            // Example: with baseline 20, a raise pixel at row 17 and a separator at row 8, rows 20
            // to 18 give 3 and rows 16 to 9 give 8. The ascent is 11, the height 8 and the top row
            // 9.
            if (belowRaise >= 0) {
                g.raised = true;
                g.ascent = int16_t(belowRaise + counted);
                g.height = int16_t(counted);
                g.descent = 0;
            } else {
                int below = 0;
                int yy = base + 1;
                for (; yy < height && at(px, yy) != sep; ++yy) {
                    ++below;
                }
                if (yy >= height) {
                    if (errorGlyph) {
                        *errorGlyph = index;
                    }
                    return SheetError::NoBottomSeparator;
                }
                // The count includes the baseline row, which belongs to neither ascent nor
                // descent. With baseline 20 and separators at rows 9 and 23, counted is 11 and
                // below is 2: ascent 10, descent 2, height 13.
                g.ascent = int16_t(counted - 1);
                g.descent = int16_t(below);
                g.height = int16_t(counted + below);
                out.maxDescent = std::max(out.maxDescent, g.descent);
            }
            g.x = int16_t(runStart);
            g.y = int16_t(base - g.ascent);
            // Byte position of the glyph's top left pixel, valid only with the same rowBytes.
            g.offset = int32_t(g.y) * rowBytes + g.x;
            out.glyphs.push_back(g);
            runStart = -1;
        }
        // A run still open at the right edge is not a glyph.
    }
    // A sheet with markers but no closed run also ends here, with an empty glyph list.
    return SheetError::None;
}

SFontMetrics MetricsOf(const SFontSheet& sheet)
{
    SFontMetrics m;
    for (const SSheetGlyph& g : sheet.glyphs) {
        // When a code occurs twice, the later glyph replaces the earlier one.
        SCodeMetrics& c = m.codes[g.code];
        c.hasGlyph = true;
        c.advance = g.advance;
        c.ascent = g.ascent;
        c.descent = g.descent;
        c.height = g.height;
        c.offset = g.offset;
    }
    m.maxDescent = sheet.maxDescent;
    int extra = 0;
    // Code 255 keeps its own metrics but has no part in the maxima.
    for (int code = 0; code < 255; ++code) {
        const SCodeMetrics& c = m.codes[size_t(code)];
        m.maxAscent = std::max(m.maxAscent, c.ascent);
        // For an ordinary glyph the difference is the descent plus the baseline row: ascent 10 and
        // height 13 give 3, and if these are the largest values the line height is 14. A raised
        // glyph is never higher than its ascent and adds nothing.
        if (c.height > c.ascent) {
            extra = std::max(extra, c.height - c.ascent);
        }
    }
    m.lineHeight = int16_t(m.maxAscent + extra + 1);
    return m;
}

// ------------------------------------------------------------------ building

namespace {

struct SPlaced {
    size_t glyph = 0;
    int x = 0; // first column of the run
};

// Greedy strips at a given width: each glyph takes its advance and one
// separator column after it; column 0 holds the markers.
std::vector<std::vector<SPlaced>> Pack(const std::vector<SGlyphImage>& glyphs, int width)
{
    std::vector<std::vector<SPlaced>> strips(1);
    int x = 1;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const int need = glyphs[i].advance + 1;
        // An empty strip takes its glyph even when it is too wide, so no empty strips arise. At
        // width 12, advances 5 and 4 fill columns 1 to 11 with their separators, and a third glyph
        // starts a new strip.
        if (x + need > width && !strips.back().empty()) {
            strips.emplace_back();
            x = 1;
        }
        strips.back().push_back({i, x});
        x += need;
    }
    return strips;
}

} // namespace

// Draws a sheet that ReadFontSheet can read back: checks every glyph, packs them into strips, then
// places image, separator and raise pixels. out is filled only after the last check, so a failure
// leaves it empty with the reason in error.
bool BuildFontSheet(const SSheetOptions& options, const std::vector<SGlyphImage>& glyphs, SBuiltSheet& out,
                    std::string& error)
{
    out = SBuiltSheet{};
    const uint8_t sep = options.separator;
    // A raise colour of 0 is allowed and rules out raised glyphs.
    if (options.ink == 0 || sep == 0 || sep == options.ink || (options.raise != 0 && sep == options.raise)) {
        error = "the ink and separator colours must be non-zero, and the separator unlike the ink and raise colours";
        return false;
    }
    if (glyphs.empty()) {
        error = "a font needs at least one glyph";
        return false;
    }
    int maxAscent = 0;
    int maxDescent = 0;
    int widest = 0;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const SGlyphImage& g = glyphs[i];
        const std::string which = "glyph " + std::to_string(i) + " (code " + std::to_string(g.code) + ")";
        if (g.advance < 1 || g.advance > 4000 || g.ascent < 0 || g.descent < 0 || g.ascent > 1000 ||
            g.descent > 1000 || (g.raised && (options.raise == 0 || g.lift < 0 || g.height < 0 || g.lift > 1000 ||
                                              g.height > 1000 || g.descent != 0))) {
            error = which + ": its size cannot be laid out";
            return false;
        }
        // The drawing loop indexes the pixels by row and advance and relies on this match.
        if (g.pixels.size() != size_t(g.advance) * size_t(g.Rows())) {
            error = which + ": its pixels do not match its size";
            return false;
        }
        for (size_t p = 0; p < g.pixels.size(); ++p) {
            // The reader would take such a pixel for the end of a run or for the top or bottom of
            // the image.
            if (g.pixels[p] == sep) {
                error = which + ": a pixel has the separator colour";
                return false;
            }
            // In the last column the climb reads every pixel up to the top:
            // a raise pixel there would make the glyph raised.
            const bool lastColumn = int(p % size_t(g.advance)) == g.advance - 1;
            const int row = int(p / size_t(g.advance));
            // Row g.ascent is the baseline, where the climb starts; rows below it are not searched
            // for the raise colour. A raised glyph is exempt, as its own raise pixel is met first.
            if (!g.raised && lastColumn && options.raise != 0 && g.pixels[p] == options.raise && row <= g.ascent) {
                error = which + ": a pixel of its last column has the raise colour";
                return false;
            }
        }
        // The same sum that the reader forms from the rows below and above the raise pixel.
        const int ascent = g.raised ? g.lift + g.height : g.ascent;
        maxAscent = std::max(maxAscent, ascent);
        maxDescent = std::max(maxDescent, g.descent);
        widest = std::max(widest, g.advance);
    }

    // Strips: a glyph's image with a separator row above and below; strips
    // share those rows, never an image row.
    const int pitch = maxAscent + maxDescent + 2;
    // Leaves a row above the tallest glyph for its separator: with maxAscent 10 and a baseline at
    // 11, the image starts at row 1 and the separator lies in row 0.
    const int firstBase = std::max(kFirstMarkerRow, maxAscent + 1);

    int width = options.width;
    std::vector<std::vector<SPlaced>> strips;
    if (width > 0) {
        // The 2 are the marker column and the separator column after the glyph.
        if (widest + 2 > width) {
            error = "a glyph is wider than the picture";
            return false;
        }
        strips = Pack(glyphs, width);
    } else {
        long total = 1;
        for (const SGlyphImage& g : glyphs) {
            total += g.advance + 1;
        }
        // Starts from about the width at which the strips would be filled without waste, but at
        // least the widest glyph's need. Packing leaves gaps at the strip ends, so the width grows
        // until the strips suffice.
        width = SheetRowBytes(std::max<int>(widest + 2, int(total / kMaxStrips)));
        for (;; width += 4) {
            strips = Pack(glyphs, width);
            if (int(strips.size()) <= kMaxStrips) {
                break;
            }
        }
    }
    // Only a width given by the caller can fail here; the search above stops at a fitting one.
    if (int(strips.size()) > kMaxStrips) {
        error = "the glyphs need more than " + std::to_string(kMaxStrips) + " strips at width " +
                std::to_string(width);
        return false;
    }
    // The last strip needs its descent, the baseline row and the lower separator. For two strips
    // with ascent 10, descent 2 and baselines 11 and 25, that is 29 rows.
    const int height = firstBase + (int(strips.size()) - 1) * pitch + maxDescent + 2;
    if (width > INT16_MAX || height > INT16_MAX) {
        error = "the font picture would be too large";
        return false;
    }
    const int rowBytes = SheetRowBytes(width);
    out.width = width;
    out.height = height;
    // Everything not drawn stays 0, which is never the separator, so the rest of column 0 holds no
    // stray markers.
    out.pixels.assign(size_t(rowBytes) * size_t(height), 0);
    const auto put = [&](int x, int y, uint8_t v) { out.pixels[size_t(y) * size_t(rowBytes) + size_t(x)] = v; };

    put(0, 0, options.ink);
    put(0, 1, options.raise);
    for (size_t s = 0; s < strips.size(); ++s) {
        const int base = firstBase + int(s) * pitch;
        put(0, base, sep);
        for (const SPlaced& placed : strips[s]) {
            const SGlyphImage& g = glyphs[placed.glyph];
            const int last = placed.x + g.advance - 1;
            const int top = g.raised ? base - g.lift - g.height : base - g.ascent;
            for (int r = 0; r < g.Rows(); ++r) {
                for (int c = 0; c < g.advance; ++c) {
                    put(placed.x + c, top + r, g.pixels[size_t(r) * size_t(g.advance) + size_t(c)]);
                }
            }
            if (g.raised) {
                // The lift rows below the raise pixel must not end the climb.
                for (int y = base - g.lift + 1; y <= base; ++y) {
                    put(last, y, 0);
                }
                // This pixel takes the place of a lower separator: once the reader has met it, it
                // does not look below the baseline.
                put(last, base - g.lift, options.raise);
            } else {
                put(last, base + g.descent + 1, sep);
            }
            put(last, top - 1, sep);
            // Closes the run on the baseline; without it this glyph would merge with the next or,
            // as the last of its strip, be dropped.
            put(last + 1, base, sep);
            // Drawing order is reading order, so the codes match the glyphs one to one.
            out.chars.push_back(char(g.code));
        }
    }
    return true;
}

} // namespace fontsheet
