// SPDX-License-Identifier: GPL-3.0-or-later
#include "Tools/SpotKind.h"

#include <charconv>

#include "Engine/Display/SpotFormat.h"
#include "Tools/PictureKind.h"

namespace content {

namespace {

// Turns the words of a spot, spot-group or cursor entry into the bytes of its resource. Each
// builder checks its arguments, fills a plain structure or id list and hands that to the matching
// writer; a drawing is first rendered to RGBA and then reduced to a one-bit mask. Numbers pass
// through one range-checked parser, so the later casts to 16 bits lose nothing. Errors go to
// in.Fail, and the code after each such call relies on it not returning.
int Number(const SKindInput& in, const std::string& word, int lowest, int highest, const char* what)
{
    int value = 0;
    const char* begin = word.data();
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // from_chars stops at the first character it can't use, so "12x" is caught by ptr != end. It
    // takes a leading minus but no plus sign or leading space, and a value too big for an int sets
    // ec.
    if (word.empty() || ec != std::errc() || ptr != end)
        in.Fail(std::string(what) + " '" + word + "' is not a number");
    if (value < lowest || value > highest)
        in.Fail(std::string(what) + " " + word + " is out of range " + std::to_string(lowest) + " to " +
                std::to_string(highest));
    return value;
}

// A spot id as a group or cursor names it: a local id (0 to 999) stays
// local, so it belongs to whichever module the engine reads it in.
int16_t LocalOrFull(const SKindInput& in, const std::string& word, const char* what)
{
    return static_cast<int16_t>(Number(in, word, -32768, 32767, what));
}

} // namespace

// Expects tightly packed rows of four bytes per pixel, and edges that fit 16 bits: x + width and y
// + height are cast unchecked here, so the caller must test them first.
std::vector<uint8_t> SpotFromMask(const std::vector<uint8_t>& rgba, int width, int height, int x, int y)
{
    SSpotResource spot;
    spot.left = static_cast<int16_t>(x);
    spot.top = static_cast<int16_t>(y);
    spot.right = static_cast<int16_t>(x + width);
    spot.bottom = static_cast<int16_t>(y + height);
    spot.hasMask = true;
    // The mask spans one column and one row more than the picture (the
    // file's last column and row, which the engine never hits); they stay 0.
    const int maskWidth = width + 1;
    const int rowBytes = SpotMaskRowBytes(maskWidth);
    spot.mask.assign(static_cast<size_t>(rowBytes) * static_cast<size_t>(height + 1), 0);
    // Alpha is the fourth byte of a pixel, hence the + 3. The leftmost pixel takes the high bit:
    // column 10 lands in byte 1 of its row as 0x80 >> 2, which is 0x20.
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            if (rgba[(static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column)) * 4 + 3] >= 128)
                spot.mask[static_cast<size_t>(row) * static_cast<size_t>(rowBytes) + static_cast<size_t>(column / 8)] |=
                    static_cast<uint8_t>(0x80 >> (column % 8));
    return WriteSpotResource(spot);
}

std::vector<uint8_t> BuildSpot(const SKindInput& in)
{
    const char* usage = "expected spot rect LEFT TOP RIGHT BOTTOM (right and bottom exclusive) or spot picture "
                        "SOURCE.svg at X Y";
    if (in.args.empty())
        in.Fail(usage);
    if (in.args[0] == "rect") {
        if (in.args.size() != 5)
            in.Fail(usage);
        SSpotResource spot;
        spot.left = static_cast<int16_t>(Number(in, in.args[1], -32768, 32767, "left"));
        spot.top = static_cast<int16_t>(Number(in, in.args[2], -32768, 32767, "top"));
        spot.right = static_cast<int16_t>(Number(in, in.args[3], -32768, 32767, "right"));
        spot.bottom = static_cast<int16_t>(Number(in, in.args[4], -32768, 32767, "bottom"));
        // Left 10 with right 10 covers nothing and fails; right 11 gives a spot one pixel wide.
        if (spot.right <= spot.left || spot.bottom <= spot.top)
            in.Fail("the spot's rectangle is empty (right and bottom are exclusive)");
        return WriteSpotResource(spot);
    }
    if (in.args[0] == "picture") {
        if (in.args.size() != 5 || in.args[2] != "at")
            in.Fail(usage);
        const int x = Number(in, in.args[3], -32768, 32767, "x");
        const int y = Number(in, in.args[4], -32768, 32767, "y");
        SRgbaPicture picture;
        const std::vector<uint8_t> drawing = in.ReadSource(in.args[1]);
        try {
            picture = RenderSvg(drawing, in.args[1]);
        } catch (const ContentError& error) {
            in.Fail(error.what());
        }
        // The mask is one larger than the picture each way, so that size is held to the limit. The
        // far edges must also fit 16 bits: x 32000 allows a width of 767 but not 768.
        if (picture.width + 1 > kMaxSpotMaskSide || picture.height + 1 > kMaxSpotMaskSide ||
            x + picture.width > 32767 || y + picture.height > 32767)
            in.Fail(in.args[1] + ": the drawing is too large for a spot");
        return SpotFromMask(picture.rgba, picture.width, picture.height, x, y);
    }
    in.Fail(usage);
}

std::vector<uint8_t> BuildSpotGroup(const SKindInput& in)
{
    // Ids keep the order of the words, and repeats are kept too.
    std::vector<int16_t> ids;
    for (const std::string& word : in.args)
        ids.push_back(LocalOrFull(in, word, "spot id"));
    return WriteSpotGroup(ids);
}

std::vector<uint8_t> BuildCursor(const SKindInput& in)
{
    if (in.args.size() != 3)
        in.Fail("expected cursor SPRITE HOTX HOTY (the hot spot within the 32 x 32 cursor)");
    SCursorResource cursor;
    cursor.spriteId = LocalOrFull(in, in.args[0], "sprite id");
    // The upper bound is one less than the side because positions count from 0, which keeps the
    // hot spot inside the cursor.
    cursor.hotX = static_cast<int16_t>(Number(in, in.args[1], 0, kCursorSide - 1, "hot-spot x"));
    cursor.hotY = static_cast<int16_t>(Number(in, in.args[2], 0, kCursorSide - 1, "hot-spot y"));
    return WriteCursorResource(cursor);
}

} // namespace content
