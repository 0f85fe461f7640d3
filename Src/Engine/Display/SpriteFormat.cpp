// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/SpriteFormat.h"

#include "Engine/Core/LittleEndian.h"
#include "Engine/Core/ResFileFormat.h"

#include <zlib.h>

#include <cstring>

namespace spriteres {

using littleendian::Get16;
using littleendian::Get32;
using littleendian::Put16;
using littleendian::Put32;

// Reads and writes sprite resources, either raw or as a zlib stream, and the lists of hot spots.
// ParseSpriteHeader checks the header and describes where the pixels lie, DecodeSpritePixels
// follows that description into a buffer of the caller's, and DecodeSprite joins the two and
// allocates the buffer itself. A negative stored width marks a compressed picture. Decoding
// reports a SpriteError, while EncodeSprite answers a refusal with an empty vector.
const char* SpriteErrorText(SpriteError error)
{
    switch (error) {
    case SpriteError::None: return "no error";
    case SpriteError::ShortHeader: return "shorter than its header";
    case SpriteError::BadSize: return "width or height out of range";
    case SpriteError::PixelSizeWrong: return "pixel byte count is not height x row bytes";
    case SpriteError::Truncated: return "ends before its pixels";
    case SpriteError::StreamSizeWrong: return "compressed stream is not its stated length";
    case SpriteError::BadStream: return "compressed stream is damaged";
    case SpriteError::OutputTooSmall: return "buffer too small for the pixels";
    }
    return "unknown error";
}

SpriteError ParseSpriteHeader(const uint8_t* data, size_t size, SSpriteInfo& info)
{
    // Cleared first, then filled as the checks pass. A late failure leaves width and height set,
    // so info counts only when the result is None.
    info = SSpriteInfo{};
    if (!data || size < kRawHeaderSize) {
        return SpriteError::ShortHeader;
    }
    const int32_t storedWidth = static_cast<int32_t>(Get32(data));
    const int32_t height = static_cast<int32_t>(Get32(data + 4));
    const bool compressed = storedWidth < 0;
    // Compare before negating: the negation of the lowest int32 overflows.
    if (storedWidth < -kMaxDimension || storedWidth == 0 || storedWidth > kMaxDimension || height <= 0 ||
        height > kMaxDimension) {
        return SpriteError::BadSize;
    }
    const int32_t width = compressed ? -storedWidth : storedWidth;
    const int32_t rowBytes = RowBytes(width);
    // Multiplied in 64 bits, so a large picture meets the limit below instead of wrapping to a
    // small size.
    const uint64_t pixelBytes = uint64_t(rowBytes) * uint64_t(height);
    if (pixelBytes > kMaxPixelBytes) {
        return SpriteError::BadSize;
    }
    info.width = width;
    info.height = height;
    info.rowBytes = rowBytes;
    info.pixelBytes = static_cast<uint32_t>(pixelBytes);
    info.compressed = compressed;
    if (!compressed) {
        // A raw header holds the pixel size at offset 8. A compressed one holds the stream length
        // there and the pixel size at 12.
        if (Get32(data + 8) != pixelBytes) {
            return SpriteError::PixelSizeWrong;
        }
        info.dataOffset = kRawHeaderSize;
        info.dataBytes = info.pixelBytes;
    } else {
        // The first size test covered only the raw header; this one must pass before offset 12 is
        // read.
        if (size < kCompressedHeaderSize) {
            return SpriteError::ShortHeader;
        }
        if (Get32(data + 12) != pixelBytes) {
            return SpriteError::PixelSizeWrong;
        }
        const uint32_t streamBytes = Get32(data + 8);
        // Refusing an unlikely ratio here, from the header alone, stops a tiny resource from
        // making DecodeSprite allocate a huge buffer.
        if (streamBytes == 0 || !resfile::IsPlausibleExpansion(streamBytes, info.pixelBytes)) {
            return SpriteError::StreamSizeWrong;
        }
        info.dataOffset = kCompressedHeaderSize;
        info.dataBytes = streamBytes;
    }
    // The size tests above guarantee that size is at least dataOffset, so the subtraction cannot
    // wrap. Bytes after the pixels are tolerated.
    if (info.dataBytes > size - info.dataOffset) {
        return SpriteError::Truncated;
    }
    return SpriteError::None;
}

SpriteError DecodeSpritePixels(const uint8_t* data, size_t size, const SSpriteInfo& info, uint8_t* out,
                               size_t outSize)
{
    // Checked again because info is the caller's and may not belong to this data. The offset is
    // tested first so that the subtraction cannot wrap.
    if (!data || info.dataOffset > size || info.dataBytes > size - info.dataOffset) {
        return SpriteError::Truncated;
    }
    if (!out || outSize < info.pixelBytes) {
        return SpriteError::OutputTooSmall;
    }
    const uint8_t* source = data + info.dataOffset;
    if (!info.compressed) {
        std::memcpy(out, source, info.pixelBytes);
        return SpriteError::None;
    }
    // Zeroed fields matter: null allocator pointers tell zlib to use its own.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        return SpriteError::BadStream;
    }
    // The cast only satisfies zlib's field type; inflate does not write to its input.
    stream.next_in = const_cast<Bytef*>(source);
    stream.avail_in = info.dataBytes;
    stream.next_out = out;
    stream.avail_out = info.pixelBytes;
    // Z_FINISH asks for the whole picture in one call, which works because the output room is
    // already the full pixelBytes.
    const int rc = inflate(&stream, Z_FINISH);
    const uLong usedIn = stream.total_in;
    const uLong madeOut = stream.total_out;
    const uInt inputLeft = stream.avail_in;
    inflateEnd(&stream);
    if (rc == Z_STREAM_END) {
        // A finished stream must match both sizes. With 100 pixel bytes expected, one that ends
        // after 90 is BadStream; one that yields 100 but leaves stated input unread is
        // StreamSizeWrong.
        if (madeOut != info.pixelBytes) {
            return SpriteError::BadStream;
        }
        return usedIn == info.dataBytes ? SpriteError::None : SpriteError::StreamSizeWrong;
    }
    // All the stated input is used and the stream goes on: it is longer
    // than stated. With input left over it wants more room than the
    // picture, or is damaged.
    if (rc == Z_BUF_ERROR && inputLeft == 0) {
        return SpriteError::StreamSizeWrong;
    }
    return SpriteError::BadStream;
}

// The image is emptied first and filled only after both steps succeed, so a failure never leaves
// half a picture in out.
SpriteError DecodeSprite(const uint8_t* data, size_t size, SSpriteImage& out)
{
    out = SSpriteImage{};
    SSpriteInfo info;
    if (const SpriteError error = ParseSpriteHeader(data, size, info); error != SpriteError::None) {
        return error;
    }
    std::vector<uint8_t> pixels(info.pixelBytes);
    if (const SpriteError error = DecodeSpritePixels(data, size, info, pixels.data(), pixels.size());
        error != SpriteError::None) {
        return error;
    }
    out.width = info.width;
    out.height = info.height;
    out.pixels = std::move(pixels);
    return SpriteError::None;
}

// The rows in pixels must already be padded to RowBytes(width), since the size has to match
// exactly.
std::vector<uint8_t> EncodeSprite(int32_t width, int32_t height, const std::vector<uint8_t>& pixels, bool compress)
{
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension) {
        return {};
    }
    const uint64_t pixelBytes = uint64_t(RowBytes(width)) * uint64_t(height);
    if (pixelBytes > kMaxPixelBytes || pixels.size() != pixelBytes) {
        return {};
    }
    if (!compress) {
        std::vector<uint8_t> out(kRawHeaderSize + pixels.size());
        Put32(out.data(), static_cast<uint32_t>(width));
        Put32(out.data() + 4, static_cast<uint32_t>(height));
        Put32(out.data() + 8, static_cast<uint32_t>(pixelBytes));
        std::memcpy(out.data() + kRawHeaderSize, pixels.data(), pixels.size());
        return out;
    }
    // Room is made for the worst case. compress2 then replaces streamBytes with the true length,
    // and the resize cuts off the rest.
    uLongf streamBytes = compressBound(static_cast<uLong>(pixels.size()));
    std::vector<uint8_t> out(kCompressedHeaderSize + streamBytes);
    if (compress2(out.data() + kCompressedHeaderSize, &streamBytes, pixels.data(), static_cast<uLong>(pixels.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        return {};
    }
    out.resize(kCompressedHeaderSize + streamBytes);
    // The minus sign is the compressed mark that ParseSpriteHeader looks for: a width of 20 is
    // stored as 0xFFFFFFEC.
    Put32(out.data(), static_cast<uint32_t>(-width));
    Put32(out.data() + 4, static_cast<uint32_t>(height));
    Put32(out.data() + 8, static_cast<uint32_t>(streamBytes));
    Put32(out.data() + 12, static_cast<uint32_t>(pixelBytes));
    return out;
}

// Records follow one another with no count in front; DecodeHotSpots works the number out from the
// size.
std::vector<uint8_t> EncodeHotSpots(const std::vector<SHotSpot>& spots)
{
    std::vector<uint8_t> out(spots.size() * kHotSpotRecordSize);
    for (size_t i = 0; i < spots.size(); ++i) {
        uint8_t* record = out.data() + i * kHotSpotRecordSize;
        Put16(record, static_cast<uint16_t>(spots[i].spriteId));
        Put16(record + 2, static_cast<uint16_t>(spots[i].x));
        Put16(record + 4, static_cast<uint16_t>(spots[i].y));
    }
    return out;
}

std::vector<SHotSpot> DecodeHotSpots(const uint8_t* data, size_t size)
{
    std::vector<SHotSpot> spots;
    if (!data) {
        return spots;
    }
    // Rounds down, so an incomplete record at the end is ignored and not read past.
    const size_t count = size / kHotSpotRecordSize;
    spots.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* record = data + i * kHotSpotRecordSize;
        spots.push_back({static_cast<int16_t>(Get16(record)), static_cast<int16_t>(Get16(record + 2)),
                         static_cast<int16_t>(Get16(record + 4))});
    }
    return spots;
}

} // namespace spriteres
