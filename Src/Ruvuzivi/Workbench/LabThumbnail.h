// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The picture of a lab in a lab container: every container (the ready-made
// labs, the child's own, a lab file) keeps it in one layout, so a picture
// written by one screen shows the same in every other.
//
// A thumbnail is the board as its snapshot draws it, scaled to the lab
// picker's entry size. It is stored as a 'sprt' resource: 16-bit width,
// 16-bit height (in this program's byte order), then the rows of pixels,
// unpadded, each stored 24 higher than the palette index it shows. Indexes
// above 231 have no stored value, so they are first replaced by the
// nearest colour of the screen palette among the program's entries at or
// below 231; a stored value below 24 shows black.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/Display/SPixelBlock.h"

class CircuitBoard;

inline constexpr int16_t kLabThumbnailWidth = 144;
inline constexpr int16_t kLabThumbnailHeight = 112;
// Stored value = shown index + this.
inline constexpr int kThumbnailIndexOffset = 24;
// The highest index a thumbnail can show.
inline constexpr int kThumbnailHighestIndex = 255 - kThumbnailIndexOffset;

// A new 8-bit sprite of kLabThumbnailWidth x kLabThumbnailHeight: the
// board's snapshot (RenderToBitmap(1)) stretched onto it. Its number, or -1
// when the board has no picture or no sprite could be made. The caller
// deletes it.
int16_t MakeLabThumbnail(CircuitBoard& board);

// The bytes of the sprite's 'sprt' resource, through the screen palette;
// empty for an invalid sprite or one larger than a thumbnail may be.
std::vector<uint8_t> EncodeThumbnail(int16_t sprite);

// A new sprite from a 'sprt' resource's bytes, -1 when the record is
// refused: shorter than its header, a size of 0 or beyond 640 x 480, or
// not exactly its pixels long. `ownOrder` is the container entry's byte
// order flag (a record from the other order keeps its size fields
// big-endian). Stored values below 24 show the screen palette's darkest
// entry.
int16_t DecodeThumbnail(const uint8_t* bytes, size_t size, bool ownOrder = true);

namespace labthumb {

// What the engine calls above do, on plain pixels, so the layout is one
// piece of code that tests and fuzzing reach without sprites.

// For each shown index, the index that is stored for it (minus the
// offset): itself up to 231, above that the nearest by red, green and blue
// of `rgb` (768 bytes, the palette's entries) among 10 .. 231, the lower
// index on a tie.
std::vector<uint8_t> ShownIndexMap(const uint8_t* rgb);

// The record of the block's pixels through the map; empty for an invalid
// block or one beyond 640 x 480.
std::vector<uint8_t> Encode(const SPixelBlock& block, const std::vector<uint8_t>& shownMap);

struct SPixels {
    int16_t width = 0;
    int16_t height = 0;
    // width x height shown indexes, rows top first.
    std::vector<uint8_t> pixels;
};
// False (and `out` untouched) for a refused record; see DecodeThumbnail.
bool Decode(const uint8_t* bytes, size_t size, bool ownOrder, uint8_t black, SPixels* out);

} // namespace labthumb
