// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The byte layouts of the picture resources, shared by the content compiler
// (which writes them) and the engine's sprite loader (which reads them), so
// the two can never disagree.
//
// 'SPR' (little-endian):
//   offset 0   int32   width; negative marks a compressed resource and the
//                      width is its absolute value
//   offset 4   int32   height
//   offset 8   int32   raw: byte size of the pixels (height x row bytes);
//                      compressed: byte size of the zlib stream
//   offset 12  int32   compressed only: byte size of the pixels once inflated
//   offset 12 (raw) or 16 (compressed): the pixels, top row first, each row
//              padded to row bytes = width rounded up to a multiple of 4;
//              compressed: a zlib stream (RFC 1950) that inflates to them
//
// 'HT#' (hot spots): 6-byte records {int16 sprite id, int16 origin x,
// int16 origin y}; count = size / 6, extra bytes are ignored.
//
// Decoding never reads outside the resource and refuses a resource whose
// sizes disagree, rather than using part of it.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace spriteres {

inline constexpr size_t kRawHeaderSize = 12;
inline constexpr size_t kCompressedHeaderSize = 16;
// No picture of the program is anywhere near these; a larger stated size is
// damage, refused before any memory is taken for it.
inline constexpr int32_t kMaxDimension = 8192;
inline constexpr uint32_t kMaxPixelBytes = 32u << 20;
inline constexpr size_t kHotSpotRecordSize = 6;

// Bytes of one pixel row: the width raised to the next multiple of 4.
constexpr int32_t RowBytes(int32_t width) { return (width * 8 + 31) / 32 * 4; }

enum class SpriteError {
    None,
    ShortHeader,      // fewer bytes than the header
    BadSize,          // width or height not positive, or beyond the limits
    PixelSizeWrong,   // stated pixel bytes are not height x row bytes
    Truncated,        // the entry ends before the pixels or the zlib stream do
    StreamSizeWrong,  // the zlib stream is not exactly its stated length
    BadStream,        // the zlib stream is damaged or inflates to another size
    OutputTooSmall,   // the caller's buffer cannot hold the pixels
};

// A short text for traces and error messages.
const char* SpriteErrorText(SpriteError error);

// What the header says, once it has been checked against the entry's size.
struct SSpriteInfo {
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0;
    uint32_t pixelBytes = 0;   // height x row bytes
    bool compressed = false;
    size_t dataOffset = 0;     // where the pixels or the zlib stream start
    uint32_t dataBytes = 0;    // raw: pixelBytes; compressed: the stream's length
};

// Checks the header and every size against the entry's length.
SpriteError ParseSpriteHeader(const uint8_t* data, size_t size, SSpriteInfo& info);

// Writes the pixels (height x row bytes, top row first) into out, which must
// hold info.pixelBytes bytes; info comes from ParseSpriteHeader on the same
// bytes. A compressed stream must inflate to exactly the pixels and end
// exactly at its stated length.
SpriteError DecodeSpritePixels(const uint8_t* data, size_t size, const SSpriteInfo& info, uint8_t* out,
                               size_t outSize);

struct SSpriteImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels; // height x RowBytes(width), top row first
};

// Header and pixels in one step.
SpriteError DecodeSprite(const uint8_t* data, size_t size, SSpriteImage& out);

// The resource for a picture whose pixels are height rows of RowBytes(width)
// bytes. Empty when the sizes are outside the limits or the pixel count is
// wrong, or compression fails.
std::vector<uint8_t> EncodeSprite(int32_t width, int32_t height, const std::vector<uint8_t>& pixels,
                                  bool compress);

struct SHotSpot {
    int16_t spriteId = 0;
    int16_t x = 0;
    int16_t y = 0;
};

std::vector<uint8_t> EncodeHotSpots(const std::vector<SHotSpot>& spots);
// Every whole record of the resource; the bytes of a cut last record are
// ignored, as the format says.
std::vector<SHotSpot> DecodeHotSpots(const uint8_t* data, size_t size);

} // namespace spriteres
