// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/LabThumbnail.h"

#include <cstring>

#include "Engine/Core/RscFileFormat.h"
#include "Engine/Display/BitmapRoutines.h"
#include "Engine/Display/CSpriteBits.h"
#include "Engine/Display/SpriteCalls.h"
#include "Engine/Display/ToolboxDrawing.h"
#include "Ruvuzivi/Workbench/CircuitBoard.h"

namespace labthumb {

namespace {

// The program's own palette entries; the display's below them may differ
// from one screen to the next.
constexpr int kFirstMappedEntry = 10;

} // namespace

// Stored values are bytes, so 231 + 24 = 255 is the last index that fits, and 232 + 24 would wrap
// round to 0. Entries up to 231 map to themselves; 232 to 255 are searched for among 10 to 231, so
// none of them lands on a display entry below 10.
std::vector<uint8_t> ShownIndexMap(const uint8_t* rgb)
{
    std::vector<uint8_t> map(256);
    for (int i = 0; i <= kThumbnailHighestIndex; ++i)
        map[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    for (int i = kThumbnailHighestIndex + 1; i < 256; ++i) {
        int best = kFirstMappedEntry;
        long bestDistance = -1;
        for (int j = kFirstMappedEntry; j <= kThumbnailHighestIndex; ++j) {
            long distance = 0;
            for (int c = 0; c < 3; ++c) {
                // Widened to long before subtracting, so the difference may be negative. If entry
                // 240 is (250, 0, 0), a candidate (255, 0, 0) scores 25 and (250, 10, 0) scores
                // 100, so the first wins.
                const long d = long{rgb[3 * i + c]} - long{rgb[3 * j + c]};
                distance += d * d;
            }
            // The start value of -1 lets the first candidate in whatever its distance.
            if (bestDistance < 0 || distance < bestDistance) {
                bestDistance = distance;
                best = j;
            }
        }
        map[static_cast<size_t>(i)] = static_cast<uint8_t>(best);
    }
    return map;
}

// The 256-entry check lets any pixel byte index the map. Through ShownIndexMap an index of 5 is
// stored as 29 and 231 as 255, while 240 mapped to 50 is stored as 74.
std::vector<uint8_t> Encode(const SPixelBlock& block, const std::vector<uint8_t>& shownMap)
{
    if (!block.IsValid() || block.width > rscfile::kThumbnailMaxWidth || block.height > rscfile::kThumbnailMaxHeight ||
        shownMap.size() != 256)
        return {};
    std::vector<uint8_t> out(rscfile::kThumbnailHeaderSize + static_cast<size_t>(block.width) * block.height);
    rscfile::EncodeThumbnailSize(static_cast<int16_t>(block.width), static_cast<int16_t>(block.height), out.data());
    uint8_t* to = out.data() + rscfile::kThumbnailHeaderSize;
    for (int32_t y = 0; y < block.height; ++y) {
        // Rows are fetched one by one because the record has no padding, whatever the spacing of
        // the block's own rows.
        const uint8_t* row = block.Row(y);
        for (int32_t x = 0; x < block.width; ++x)
            *to++ = static_cast<uint8_t>(shownMap[row[x]] + kThumbnailIndexOffset);
    }
    return out;
}

bool Decode(const uint8_t* bytes, size_t size, bool ownOrder, uint8_t black, SPixels* out)
{
    if (!bytes || !out || size < rscfile::kThumbnailHeaderSize)
        return false;
    int16_t width = 0;
    int16_t height = 0;
    rscfile::DecodeThumbnailSize(bytes, ownOrder, &width, &height);
    if (width <= 0 || height <= 0 || width > rscfile::kThumbnailMaxWidth || height > rscfile::kThumbnailMaxHeight)
        return false;
    // Both sides are positive and bounded by now, so the product cannot overflow; a 144 x 112
    // header must be followed by exactly 16128 pixel bytes. The subtraction below cannot wrap,
    // because the header's size was checked first.
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // A record longer than its pixels is not one this layout wrote: its
    // size fields and its bytes disagree.
    if (size - rscfile::kThumbnailHeaderSize != count)
        return false;
    SPixels pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.pixels.resize(count);
    const uint8_t* from = bytes + rscfile::kThumbnailHeaderSize;
    for (size_t i = 0; i < count; ++i)
        pixels.pixels[i] = from[i] < kThumbnailIndexOffset ? black : static_cast<uint8_t>(from[i] - kThumbnailIndexOffset);
    *out = std::move(pixels);
    return true;
}

} // namespace labthumb

int16_t MakeLabThumbnail(CircuitBoard& board)
{
    const int16_t picture = board.RenderToBitmap(1);
    if (picture < 0)
        return -1;
    const int16_t made = FillRectPolygon(picture, kLabThumbnailHeight, kLabThumbnailWidth);
    // The full-size snapshot is only the source of the stretch and goes whether or not that
    // worked.
    DeleteSprite(picture);
    // The stretch answers 0 both for its failure and for a new sprite in
    // slot 0: the size tells them apart. Sprite 0 of another size is not
    // ours to delete.
    int16_t width = 0;
    int16_t height = 0;
    GetBitmapSize(made, &width, &height);
    if (width != kLabThumbnailWidth || height != kLabThumbnailHeight) {
        if (made != 0 && width > 0)
            DeleteSprite(made);
        return -1;
    }
    return made;
}

std::vector<uint8_t> EncodeThumbnail(int16_t sprite)
{
    uint8_t rgb[768];
    int16_t count = 0;
    if (!GetScreenPaletteRGB(rgb, &count))
        return {};
    const std::vector<uint8_t> map = labthumb::ShownIndexMap(rgb);
    CSpriteBits bits(sprite);
    if (!bits.IsValid())
        return {};
    return labthumb::Encode(bits.Block(), map);
}

int16_t DecodeThumbnail(const uint8_t* bytes, size_t size, bool ownOrder)
{
    labthumb::SPixels pixels;
    if (!labthumb::Decode(bytes, size, ownOrder, static_cast<uint8_t>(FindDarkestPaletteIndex()), &pixels))
        return -1;
    const int16_t sprite = NewBitmap(pixels.width, pixels.height, 0);
    // 0 is a usable sprite number, so only a negative one is a failure.
    if (sprite < 0)
        return -1;
    // The inner block ends the life of bits before the sprite can be deleted below.
    bool copied = false;
    {
        CSpriteBits bits(sprite);
        const SPixelBlock& block = bits.Block();
        // The sizes must match before the copy, as each memcpy writes a full record row into the
        // sprite.
        if (bits.IsValid() && block.width == pixels.width && block.height == pixels.height) {
            for (int32_t y = 0; y < block.height; ++y)
                std::memcpy(block.Row(y), pixels.pixels.data() + static_cast<size_t>(y) * pixels.width,
                            static_cast<size_t>(pixels.width));
            copied = true;
        }
    }
    if (!copied) {
        DeleteSprite(sprite);
        return -1;
    }
    return sprite;
}
