// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/CPcxFile.h"

#include <algorithm>
#include <cstring>

#include "Platform/Files.h"
#include "Platform/Trace.h"

namespace {

// Turns the bytes of an 8-bit PCX picture into rows of palette indices. Read fetches a file and
// hands it to ReadBytes, which checks the header, keeps the still encoded lines in mData and walks
// them once to fill mLineOffsets. Decode and DecodeInto then expand each line from its offset, so
// a picture must be read before it can be decoded. The walk and the decoder follow the same run
// rules and have to change together.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

constexpr size_t kMaxFileBytes = 64u << 20;

} // namespace

// Empties the vectors that IsLoaded tests, so a refused picture cannot pass for a loaded one. The
// result is always false, which lets ReadBytes report and return in one statement.
bool CPcxFile::Fail(const char* message, const std::string& name)
{
    platform::Trace("%s%s\n", message, name.c_str());
    mData.clear();
    mLineOffsets.clear();
    mHasPalette = false;
    mWidth = mHeight = mStride = mBytesPerLine = 0;
    return false;
}

bool CPcxFile::Read(const char* path)
{
    if (!path)
        return false;
    auto bytes = platform::ReadWholeFile(path, kMaxFileBytes);
    // A file that yields no bytes returns before ReadBytes, so a picture read earlier stays as it
    // was.
    if (!bytes)
        return false;
    return ReadBytes(bytes->data(), bytes->size(), path);
}

bool CPcxFile::ReadBytes(const uint8_t* bytes, size_t size, const std::string& name, bool paletteAtEnd)
{
    mData.clear();
    mLineOffsets.clear();
    mHasPalette = false;
    if (!bytes || size < kHeaderBytes)
        return Fail("Error reading header in file: ", name);
    std::memcpy(mHeader, bytes, kHeaderBytes);
    if (mHeader[3] != 8)
        return Fail("Error: file not an 8-bit pcx file: ", name);
    const int32_t xmin = static_cast<int16_t>(Get16(mHeader + 4));
    const int32_t ymin = static_cast<int16_t>(Get16(mHeader + 6));
    const int32_t xmax = static_cast<int16_t>(Get16(mHeader + 8));
    const int32_t ymax = static_cast<int16_t>(Get16(mHeader + 10));
    // Both corners belong to the picture, hence the + 1: xmin 0 and xmax 639 give a width of 640.
    const int32_t width = xmax - xmin + 1;
    const int32_t height = ymax - ymin + 1;
    const int32_t bytesPerLine = Get16(mHeader + 66);
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || bytesPerLine <= 0)
        return Fail("Error: pcx file of no usable size: ", name);
    // When byte 65 is 2 or more no palette is split off, and everything after the header counts as
    // line data.
    const bool withPalette = paletteAtEnd && mHeader[65] < 2;
    const size_t tail = withPalette ? kPaletteBytes : 0;
    // The palette must be there whole, beside the header.
    if (size < kHeaderBytes + tail)
        return Fail("Error: pcx file too short for its palette: ", name);
    const size_t dataLength = size - kHeaderBytes - tail;
    mData.assign(bytes + kHeaderBytes, bytes + kHeaderBytes + dataLength);

    // Where each line starts: a line ends when bytes-per-line pixels are
    // counted (a run counts its length). The walk never leaves the data;
    // data that ends before the last line is complete is refused.
    mLineOffsets.resize(static_cast<size_t>(height));
    size_t at = 0;
    for (int32_t line = 0; line < height; ++line) {
        mLineOffsets[static_cast<size_t>(line)] = static_cast<uint32_t>(at);
        int32_t counted = 0;
        while (counted < bytesPerLine) {
            if (at >= mData.size())
                return Fail("Error: pcx data ends before the picture does: ", name);
            const uint8_t b = mData[at];
            if (b >= 192) {
                if (at + 1 >= mData.size())
                    return Fail("Error: pcx data ends before the picture does: ", name);
                // A byte of 197 is a run of 5 (197 & 63). A run of 0 adds no pixels but still uses
                // two bytes, so the walk always moves on.
                counted += b & 63;
                at += 2;
            } else {
                ++counted;
                ++at;
            }
        }
    }
    if (withPalette) {
        std::memcpy(mPalette, bytes + size - kPaletteBytes, kPaletteBytes);
        mHasPalette = true;
    }
    mWidth = width;
    mHeight = height;
    // Rounds up to a multiple of 4: a width of 641 gives 644, while 640 stays 640.
    mStride = (width + 3) & ~3;
    mBytesPerLine = bytesPerLine;
    return true;
}

size_t CPcxFile::Decode(uint8_t* buffer, bool flipped) const { return DecodeInto(buffer, mStride, flipped); }

size_t CPcxFile::DecodeInto(uint8_t* buffer, int32_t stride, bool flipped) const
{
    if (stride < mWidth)
        stride = mStride;
    const size_t needed = static_cast<size_t>(stride) * static_cast<size_t>(mHeight);
    if (!buffer || !IsLoaded())
        return needed;
    for (int32_t line = 0; line < mHeight; ++line) {
        const int32_t row = flipped ? mHeight - 1 - line : line;
        uint8_t* out = buffer + static_cast<size_t>(row) * static_cast<size_t>(stride);
        // A line writes its bytes-per-line pixels, cut to its row.
        const int32_t room = std::min(stride, mBytesPerLine);
        size_t at = mLineOffsets[static_cast<size_t>(line)];
        int32_t x = 0;
        while (x < mBytesPerLine && at < mData.size()) {
            const uint8_t b = mData[at];
            if (b >= 192) {
                if (at + 1 >= mData.size())
                    break;
                const int32_t run = b & 63;
                const uint8_t value = mData[at + 1];
                // With room 10 and x at 8, a run of 5 writes 2 pixels and x still moves to 13.
                // Once x is past room the difference is negative, and max turns it into 0 before
                // the cast to size_t.
                const int32_t n = std::max(0, std::min(run, room - x));
                std::memset(out + x, value, static_cast<size_t>(n));
                x += run;
                at += 2;
            } else {
                if (x < room)
                    out[x] = b;
                ++x;
                ++at;
            }
        }
    }
    return needed;
}
