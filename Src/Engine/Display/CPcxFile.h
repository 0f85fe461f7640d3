// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The PCX picture reader: 8-bit run-length-encoded pictures with a
// 256-colour palette at the end of the file.
//
// A file that is short (less than its header and palette), not 8-bit, of no
// sane size, or whose lines end before the picture does, is refused. A run
// never writes past its line or the buffer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CPcxFile {
public:
    static constexpr size_t kHeaderBytes = 128;
    static constexpr size_t kPaletteBytes = 768;
    // Larger pictures are not ours.
    static constexpr int32_t kMaxSide = 4096;

    CPcxFile() = default;
    virtual ~CPcxFile() = default;

    virtual bool IsLoaded() const { return !mData.empty() && !mLineOffsets.empty(); }
    // Reads the file; false (with a trace naming it) when it cannot be used.
    virtual bool Read(const char* path);
    // The same for a file's bytes already in memory. With `paletteAtEnd`
    // false the bytes hold only the header and the lines.
    bool ReadBytes(const uint8_t* bytes, size_t size, const std::string& name, bool paletteAtEnd = true);

    // The palette (768 bytes: red, green, blue), or null without one.
    const uint8_t* GetPalette() const { return mHasPalette ? mPalette : nullptr; }
    // Null buffer: the size it needs, stride x height. Else decodes line i
    // into buffer row i (row height - 1 - i when flipped), rows `stride`
    // apart, each line cut to the stride; answers the same size.
    size_t Decode(uint8_t* buffer, bool flipped) const;
    // As Decode, into rows of another stride (at least the width).
    size_t DecodeInto(uint8_t* buffer, int32_t stride, bool flipped) const;

    int32_t GetWidth() const { return mWidth; }
    int32_t GetHeight() const { return mHeight; }
    int32_t GetStride() const { return mStride; }
    int32_t GetBytesPerLine() const { return mBytesPerLine; }
    const uint8_t* GetHeader() const { return mHeader; }

private:
    bool Fail(const char* message, const std::string& name);

    uint8_t mHeader[kHeaderBytes] = {};
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mStride = 0;
    int32_t mBytesPerLine = 0;
    std::vector<uint8_t> mData;
    std::vector<uint32_t> mLineOffsets;
    uint8_t mPalette[kPaletteBytes] = {};
    bool mHasPalette = false;
};
