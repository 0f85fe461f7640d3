// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/SnapshotWriters.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>

#include "Engine/Display/SpriteCalls.h"
#include "Engine/Display/ToolboxDrawing.h"
#include "Platform/BinaryFile.h"
#include "Platform/Files.h"
#include "Platform/PaletteDevice.h"
#include "Platform/Paths.h"
#include "Platform/Trace.h"

namespace {

// Both writers return 0 on success. For a BMP, a file that cannot be created and a sprite without
// pixels both give -1; for a PCX they differ, -2 and -1.
constexpr int16_t kBmpCannotCreate = -1;
constexpr int16_t kPcxCannotCreate = -2;
constexpr int16_t kNoPicture = -1;

constexpr size_t kBmpFileHeader = 14;
constexpr size_t kBmpInfoHeader = 40;
// 14 + 40 + 1024 = 1078 bytes come before the first pixel.
constexpr size_t kBmpPixelOffset = kBmpFileHeader + kBmpInfoHeader + 256 * 4;
constexpr size_t kPcxHeader = 128;
constexpr uint8_t kPcxPaletteMark = 12;

// The sprite's pixels, held for the time the file is put together.
class HeldPixels {
public:
    explicit HeldPixels(int16_t sprite) : mSprite(sprite)
    {
        GetSpriteSize(sprite, &mWidth, &mHeight);
        mRowBytes = GetSpriteRowBytes(sprite);
        // The writers read width bytes from each row, so a shorter row would be read past its end.
        // mBits then stays null, which IsValid reports and which keeps the destructor from
        // releasing bits that were not taken.
        if (mWidth <= 0 || mHeight <= 0 || mRowBytes < mWidth)
            return;
        mBits = GetSpriteBits(sprite);
    }
    ~HeldPixels()
    {
        if (mBits)
            ReleaseSpriteBits(mSprite);
    }
    HeldPixels(const HeldPixels&) = delete;
    HeldPixels& operator=(const HeldPixels&) = delete;

    bool IsValid() const { return mBits != nullptr; }
    int32_t Width() const { return mWidth; }
    int32_t Height() const { return mHeight; }
    // Needs IsValid() and y from 0 to Height() - 1; neither is checked here.
    const uint8_t* Row(int32_t y) const { return mBits + static_cast<size_t>(y) * static_cast<size_t>(mRowBytes); }

private:
    int16_t mSprite;
    int16_t mWidth = 0;
    int16_t mHeight = 0;
    int32_t mRowBytes = 0;
    const uint8_t* mBits = nullptr;
};

// Low byte first, as both formats want it whatever the machine's order: 1078 is stored as 36 04 in
// hex.
void Put16(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* at, uint32_t value)
{
    Put16(at, value);
    Put16(at + 2, value >> 16);
}

// What the caller is told of a write that did not go through.
int16_t ResultOfWrite(platform::WriteResult result, int error, int16_t cannotCreate)
{
    if (result == platform::WriteResult::Ok)
        return 0;
    if (result == platform::WriteResult::ReadOnly)
        return cannotCreate;
    // A failed write that left no errno counts as an I/O error.
    const int cause = platform::FileCauseOfErrno(error ? error : EIO);
    switch (cause) {
    // kFileOk is listed too, so that a failed write cannot come back as 0, which means success.
    case platform::kFileOk:
    case platform::kFileNotFound:
    case platform::kFileBadPath:
    case platform::kFileAccessDenied:
    case platform::kFileInvalid:
        return cannotCreate;
    default:
        return static_cast<int16_t>(cause);
    }
}

// A picture's name, as Photo writes them.
bool IsPictureName(const std::string& name)
{
    // A shorter name would make size() - 4 wrap around and substr throw.
    if (name.size() < 4)
        return false;
    const std::string suffix = name.substr(name.size() - 4);
    return platform::EqualsNoCase(suffix, ".bmp") || platform::EqualsNoCase(suffix, ".pcx");
}

int16_t Store(const std::string& path, const std::vector<uint8_t>& bytes, int16_t cannotCreate, const char* kind)
{
    // A Photo killed while it wrote left its new file beside the picture;
    // whatever name the next picture in that folder has, those go now.
    const std::filesystem::path target(path);
    // A bare file name has no parent path; its folder is the current one.
    platform::RemoveStaleWrites(target.has_parent_path() ? target.parent_path() : std::filesystem::path("."),
                                IsPictureName);
    int error = 0;
    const platform::WriteResult result = platform::WriteFileAtomically(path, bytes.data(), bytes.size(), 0644, &error);
    const int16_t answer = ResultOfWrite(result, error, cannotCreate);
    if (answer != 0)
        platform::Trace("Could not write the %s picture %s (%s)\n", kind, path.c_str(), std::strerror(error ? error : EIO));
    return answer;
}

} // namespace

// The whole file is built in memory inside the inner block, so the sprite's bits are released
// before the disk is touched.
int16_t WriteBMPFile(int16_t sprite, const std::string& path)
{
    std::vector<uint8_t> file;
    {
        const HeldPixels pixels(sprite);
        if (!pixels.IsValid())
            return kNoPicture;
        const int32_t width = pixels.Width();
        const int32_t height = pixels.Height();
        // Rows of a BMP are padded to four bytes, as a sprite's are; the
        // padding is written as zeros so that equal pictures give equal files.
        const size_t rowBytes = (static_cast<size_t>(width) + 3) & ~size_t{3};
        // A picture 5 wide and 2 high has rows of 8 bytes, giving 1078 + 16 = 1094.
        const size_t size = kBmpPixelOffset + rowBytes * static_cast<size_t>(height);
        try {
            // The zero fill also sets the header fields not written below, among them the
            // compression field, where 0 means uncompressed, and each palette entry's fourth byte.
            file.assign(size, 0);
        } catch (const std::bad_alloc&) {
            return kNoPicture;
        }
        uint8_t* p = file.data();
        p[0] = 'B';
        p[1] = 'M';
        Put32(p + 2, static_cast<uint32_t>(size));
        Put32(p + 10, static_cast<uint32_t>(kBmpPixelOffset));
        Put32(p + 14, kBmpInfoHeader);
        Put32(p + 18, static_cast<uint32_t>(width));
        Put32(p + 22, static_cast<uint32_t>(height));
        Put16(p + 26, 1);
        Put16(p + 28, 8);
        Put32(p + 46, 256);

        platform::PaletteEntry entries[256] = {};
        GetScreenPaletteEntries(0, 256, entries);
        uint8_t* palette = p + kBmpFileHeader + kBmpInfoHeader;
        for (int i = 0; i < 256; ++i) {
            palette[i * 4 + 0] = entries[i].blue;
            palette[i * 4 + 1] = entries[i].green;
            palette[i * 4 + 2] = entries[i].red;
        }

        // Bottom-up: the first row stored is the picture's last.
        uint8_t* out = p + kBmpPixelOffset;
        // Only width bytes are copied while out moves on by rowBytes, which leaves the zero
        // padding in place.
        for (int32_t y = height - 1; y >= 0; --y, out += rowBytes)
            std::memcpy(out, pixels.Row(y), static_cast<size_t>(width));
    }
    return Store(path, file, kBmpCannotCreate, "BMP");
}

// Appends one run-length encoded line to out and returns the number of bytes taken in, not the
// number written.
int32_t WritePCXLine(std::vector<uint8_t>& out, const uint8_t* bytes, int32_t count)
{
    int32_t i = 0;
    while (i < count) {
        int32_t n = 0;
        // n counts the bytes equal to their successor, so the last byte of a run is left for the
        // next pass: five 7s become C4 07 and then a plain 07. The limit of 63 is the most the six
        // count bits hold, 0xC0 + 63 being 0xFF.
        while (n < 63 && i + n + 1 < count && bytes[i + n] == bytes[i + n + 1])
            ++n;
        if (n > 0) {
            out.push_back(static_cast<uint8_t>(0xC0 + n));
            out.push_back(bytes[i]);
            i += n;
        } else {
            // A byte of 192 or more would be read as a run count, so it is written as a run of
            // one: 200 becomes C1 C8.
            if (bytes[i] > 191)
                out.push_back(0xC1);
            out.push_back(bytes[i]);
            ++i;
        }
    }
    return count;
}

int16_t WritePCXFile(int16_t sprite, const std::string& path)
{
    std::vector<uint8_t> file;
    {
        const HeldPixels pixels(sprite);
        if (!pixels.IsValid())
            return kNoPicture;
        const int32_t width = pixels.Width();
        const int32_t height = pixels.Height();

        uint8_t palette[768] = {};
        int16_t count = 0;
        GetScreenPaletteRGB(palette, &count);

        try {
            // The encoding of a line never takes more than twice its bytes.
            file.reserve(kPcxHeader + 2 * static_cast<size_t>(width) * static_cast<size_t>(height) + 1 +
                         sizeof palette);
            file.assign(kPcxHeader, 0);
            uint8_t* h = file.data();
            h[0] = 10;
            h[1] = 5;
            h[2] = 1;
            h[3] = 8;
            // The window's corners are inclusive, so a width of 320 is stored as 319; the zero
            // fill has set the top-left corner to 0, 0.
            Put16(h + 8, static_cast<uint32_t>(width - 1));
            Put16(h + 10, static_cast<uint32_t>(height - 1));
            // The header holds the first 16 colours, 48 bytes; all 256 follow the pixels.
            std::memcpy(h + 16, palette, 48);
            h[65] = 1;
            Put16(h + 66, static_cast<uint32_t>(width));
            Put16(h + 68, 1);

            // Each row is encoded by itself, so no run crosses from one line into the next.
            for (int32_t y = 0; y < height; ++y)
                WritePCXLine(file, pixels.Row(y), width);
            // The mark must stand directly before the 768 palette bytes, as readers look for it
            // 769 bytes from the end of the file.
            file.push_back(kPcxPaletteMark);
            file.insert(file.end(), palette, palette + sizeof palette);
        } catch (const std::bad_alloc&) {
            return kNoPicture;
        }
    }
    return Store(path, file, kPcxCannotCreate, "PCX");
}
