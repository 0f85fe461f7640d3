// SPDX-License-Identifier: GPL-3.0-or-later
// The board's picture written as BMP and PCX files: the exact bytes for
// small pictures, the files read back by our PCX reader and by FFmpeg's
// decoders, and failures that keep the file that was there before.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "Engine/Display/CPcxFile.h"
#include "Engine/Display/SpriteCalls.h"
#include "Engine/Display/ToolboxDrawing.h"
#include "LabEngine.h"
#include "Platform/BinaryFile.h"
#include "Platform/Files.h"
#include "Platform/PaletteDevice.h"
#include "Ruvuzivi/Workbench/SnapshotWriters.h"
#include "Support/ImageDecoder.h"
#include "Support/TempFolder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A colour of our own for every entry the lab lets us set, so that a
// palette written in the wrong order or from the wrong place shows; the
// entries the system keeps stay as they are. What the screen then holds.
std::array<platform::PaletteEntry, 256>& Screen()
{
    static std::array<platform::PaletteEntry, 256> screen{};
    return screen;
}

platform::PaletteEntry TestColour(int i) { return Screen()[size_t(i)]; }

Bytes ReadAll(const std::filesystem::path& path)
{
    auto bytes = platform::ReadWholeFile(path);
    return bytes ? *bytes : Bytes{};
}

void Append16(Bytes& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void Append32(Bytes& out, uint32_t v)
{
    Append16(out, v);
    Append16(out, v >> 16);
}

class LabSnapshot : public wbtest::LabEngine {
protected:
    void SetUp() override
    {
        wbtest::LabEngine::SetUp();
        if (HasFatalFailure())
            return;
        std::array<platform::PaletteEntry, 256> entries{};
        GetScreenPaletteEntries(0, 256, entries.data());
        for (int i = 0; i < 256; ++i)
            entries[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t((i * 7) & 0xFF), entries[size_t(i)].flags};
        ASSERT_EQ(SetScreenPaletteEntries(0, 256, entries.data()), 256);
        ASSERT_EQ(GetScreenPaletteEntries(0, 256, Screen().data()), 256);
        int ours = 0;
        for (int i = 0; i < 256; ++i)
            ours += Screen()[size_t(i)].red == i && Screen()[size_t(i)].green == 255 - i;
        ASSERT_GT(ours, 200) << "the lab takes most of the colours it is given";
    }
    void TearDown() override
    {
        for (int16_t sprite : made)
            DeleteSprite(sprite);
        wbtest::LabEngine::TearDown();
    }

    // A sprite holding the rows (all of one length), top first.
    int16_t MakeSprite(const std::vector<Bytes>& rows)
    {
        const int16_t sprite = CreateSprite(int16_t(rows[0].size()), int16_t(rows.size()), false);
        EXPECT_GT(sprite, 0);
        made.push_back(sprite);
        uint8_t* bits = GetSpriteBits(sprite);
        const int32_t stride = GetSpriteRowBytes(sprite);
        for (size_t y = 0; y < rows.size(); ++y) {
            std::copy(rows[y].begin(), rows[y].end(), bits + y * size_t(stride));
            // Whatever the padding holds must not reach the files.
            for (int32_t x = int32_t(rows[y].size()); x < stride; ++x)
                bits[y * size_t(stride) + size_t(x)] = 0xEE;
        }
        ReleaseSpriteBits(sprite);
        return sprite;
    }
    // A picture with runs long and short, values above 0xC0, a width that
    // is not a multiple of four, and rows that all differ.
    std::vector<Bytes> MixedRows(int width, int height)
    {
        std::vector<Bytes> rows;
        for (int y = 0; y < height; ++y) {
            Bytes row;
            for (int x = 0; x < width; ++x) {
                if (x < 2 * y + 3)
                    row.push_back(uint8_t(0xC0 + y));                 // a run that grows row by row
                else if ((x + y) % 5 == 0)
                    row.push_back(uint8_t(0xF0 + (x % 16)));          // single bytes that need 0xC1
                else
                    row.push_back(uint8_t((x * 31 + y * 17) % 0xC0)); // plain bytes
            }
            rows.push_back(row);
        }
        return rows;
    }
    static Bytes PcxPalette()
    {
        Bytes palette;
        for (int i = 0; i < 256; ++i) {
            palette.push_back(TestColour(i).red);
            palette.push_back(TestColour(i).green);
            palette.push_back(TestColour(i).blue);
        }
        return palette;
    }
    // What FFmpeg must show for the rows, in our palette's colours.
    static Bytes ExpectedRgb(const std::vector<Bytes>& rows)
    {
        Bytes rgb;
        for (const Bytes& row : rows)
            for (uint8_t index : row) {
                rgb.push_back(TestColour(index).red);
                rgb.push_back(TestColour(index).green);
                rgb.push_back(TestColour(index).blue);
            }
        return rgb;
    }

    testsupport::TempFolder folder;
    std::vector<int16_t> made;
};

TEST(LabSnapshotLine, RunsAndHighBytesAreEncodedAsTheFormatWants)
{
    struct Case {
        const char* what;
        Bytes line;
        Bytes encoded;
    };
    const Bytes sixtyFour(64, 0x10), seventy(70, 0x22), highRun(5, 0xD0);
    const std::vector<Case> cases = {
        {"a run of three: its last byte starts the next step", {0x41, 0x41, 0x41, 0x42}, {0xC2, 0x41, 0x41, 0x42}},
        {"64 equal bytes", sixtyFour, {0xFF, 0x10, 0x10}},
        {"70 equal bytes: a longest run, a run of seven, one more", seventy, {0xFF, 0x22, 0xC6, 0x22, 0x22}},
        {"a single 0xC0", {0xC0}, {0xC1, 0xC0}},
        {"a single 0xBF needs no marker", {0xBF}, {0xBF}},
        {"a single 0xFF between others", {0x01, 0xFF, 0x02}, {0x01, 0xC1, 0xFF, 0x02}},
        {"a run of high bytes is a run", highRun, {0xC4, 0xD0, 0xC1, 0xD0}},
        {"two equal bytes at the end", {0x05, 0x07, 0x07}, {0x05, 0xC1, 0x07, 0x07}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        Bytes out;
        EXPECT_EQ(WritePCXLine(out, c.line.data(), int32_t(c.line.size())), int32_t(c.line.size())) << c.what;
        EXPECT_EQ(out, c.encoded) << c.what;
    }
}

TEST_F(LabSnapshot, BmpOfAPictureThreeWideHasFourBytesARowBottomUp)
{
    const int16_t sprite = MakeSprite({{1, 2, 3}, {4, 0xC5, 6}});
    const auto path = folder / "shot.bmp";
    ASSERT_EQ(WriteBMPFile(sprite, path.string()), 0);

    Bytes expected = {'B', 'M'};
    Append32(expected, 1078 + 2 * 4);
    Append32(expected, 0);
    Append32(expected, 1078);
    Append32(expected, 40);
    Append32(expected, 3);
    Append32(expected, 2);
    Append16(expected, 1);
    Append16(expected, 8);
    for (uint32_t v : {0u, 0u, 0u, 0u, 256u, 0u})
        Append32(expected, v);
    for (int i = 0; i < 256; ++i)
        expected.insert(expected.end(), {TestColour(i).blue, TestColour(i).green, TestColour(i).red, 0});
    // The last row first, each padded with zeros to four bytes.
    expected.insert(expected.end(), {4, 0xC5, 6, 0, 1, 2, 3, 0});
    EXPECT_EQ(ReadAll(path), expected);
}

TEST_F(LabSnapshot, PcxOfAPictureThreeWideSaysThreeBytesALine)
{
    const int16_t sprite = MakeSprite({{1, 2, 3}, {0xC5, 0xC5, 7}});
    const auto path = folder / "shot.pcx";
    ASSERT_EQ(WritePCXFile(sprite, path.string()), 0);

    Bytes expected = {10, 5, 1, 8};
    Append16(expected, 0);
    Append16(expected, 0);
    Append16(expected, 2);
    Append16(expected, 1);
    Append32(expected, 0);
    const Bytes palette = PcxPalette();
    expected.insert(expected.end(), palette.begin(), palette.begin() + 48);
    expected.push_back(0);
    expected.push_back(1);
    Append16(expected, 3);
    Append16(expected, 1);
    expected.resize(128, 0);
    // Top line first; each line encodes three bytes, not the padded four.
    expected.insert(expected.end(), {1, 2, 3, 0xC1, 0xC5, 0xC1, 0xC5, 7});
    expected.push_back(12);
    expected.insert(expected.end(), palette.begin(), palette.end());
    EXPECT_EQ(ReadAll(path), expected);
}

TEST_F(LabSnapshot, OtherReadersSeeThePictureInTheScreensColours)
{
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{1, 1}, {3, 2}, {37, 11}, {130, 5}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const std::vector<Bytes> rows = MixedRows(width, height);
        const int16_t sprite = MakeSprite(rows);
        const auto bmp = folder / "shot.bmp";
        const auto pcx = folder / "shot.pcx";
        ASSERT_EQ(WriteBMPFile(sprite, bmp.string()), 0);
        ASSERT_EQ(WritePCXFile(sprite, pcx.string()), 0);

        // Our own reader gives back the very indexes and the palette.
        CPcxFile reader;
        ASSERT_TRUE(reader.Read(pcx.c_str()));
        ASSERT_EQ(reader.GetWidth(), width);
        ASSERT_EQ(reader.GetHeight(), height);
        Bytes decoded(reader.Decode(nullptr, false));
        reader.Decode(decoded.data(), false);
        for (int y = 0; y < height; ++y)
            EXPECT_EQ(Bytes(decoded.begin() + ptrdiff_t(y) * reader.GetStride(),
                            decoded.begin() + ptrdiff_t(y) * reader.GetStride() + width),
                      rows[size_t(y)])
                << "line " << y;
        ASSERT_NE(reader.GetPalette(), nullptr);
        EXPECT_EQ(Bytes(reader.GetPalette(), reader.GetPalette() + 768), PcxPalette());

        // FFmpeg's decoders, written apart from ours, agree on both files.
        for (const auto& [file, kind] : {std::pair{bmp, testsupport::ImageKind::kBmp},
                                         std::pair{pcx, testsupport::ImageKind::kPcx}}) {
            SCOPED_TRACE(file.filename().string());
            const auto image = testsupport::DecodeWithFFmpeg(ReadAll(file), kind);
            ASSERT_TRUE(image.has_value());
            EXPECT_EQ(image->width, width);
            EXPECT_EQ(image->height, height);
            EXPECT_EQ(image->rgb, ExpectedRgb(rows));
        }
        DeleteSprite(sprite);
        made.pop_back();
    }
}

TEST_F(LabSnapshot, AFailedWriteKeepsTheOldFileAndSaysWhy)
{
    const int16_t sprite = MakeSprite(MixedRows(20, 6));
    struct Case {
        const char* what;
        platform::FileStep step;
        int error;
        int16_t bmp;
        int16_t pcx;
    };
    const std::vector<Case> cases = {
        {"the disk is full", platform::FileStep::Write, ENOSPC, platform::kFileDiskFull, platform::kFileDiskFull},
        {"the drive fails at the flush", platform::FileStep::Flush, EIO, platform::kFileHardIo, platform::kFileHardIo},
        {"the rename is refused", platform::FileStep::Rename, EACCES, -1, -2},
    };
    const Bytes old = {'o', 'l', 'd'};
    for (const Case& c : cases) {
        for (const bool pcx : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (pcx ? ", PCX" : ", BMP"));
            const auto path = folder / (pcx ? "shot.pcx" : "shot.bmp");
            ASSERT_EQ(platform::WriteFileAtomically(path, old.data(), old.size()), platform::WriteResult::Ok);
            const platform::FileStep step = c.step;
            const int error = c.error;
            auto previous = platform::SetFileFaultHook([step, error](platform::FileStep s) { return s == step ? error : 0; });
            const int16_t result = pcx ? WritePCXFile(sprite, path.string()) : WriteBMPFile(sprite, path.string());
            platform::SetFileFaultHook(previous);
            EXPECT_EQ(result, pcx ? c.pcx : c.bmp);
            EXPECT_EQ(ReadAll(path), old);
            // Nothing cut is left beside it either.
            size_t files = 0;
            for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
                EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
                ++files;
            }
            EXPECT_EQ(files, 1u);
            std::filesystem::remove(path);
        }
    }
    // Without a fault the same call goes through.
    EXPECT_EQ(WriteBMPFile(sprite, (folder / "shot.bmp").string()), 0);
    EXPECT_EQ(ReadAll(folder / "shot.bmp").size(), 1078u + 20u * 6u);
}

// A Photo killed while it wrote leaves its new file (".<name>.zaravi-XXXXXX")
// beside the picture: the next Photo into that folder sweeps those of
// pictures, whatever they were to be called, as the settings' are swept.
TEST_F(LabSnapshot, WhatAKilledPhotoLeftGoesAtTheNextPhotoInItsFolder)
{
    const int16_t sprite = MakeSprite(MixedRows(8, 4));
    struct Case {
        const char* name;
        bool old; // its writer is long gone
        bool removed;
    } cases[] = {
        {".shot.bmp.zaravi-AbC123", true, true},   // a killed Photo of this name
        {".other.bmp.zaravi-Zz9Yx8", true, true},  // of another picture in the folder
        {".CAPS.PCX.zaravi-q1W2e3", true, true},
        {".new.bmp.zaravi-Q1w2E3", false, false},  // just made: a write maybe still going on
        {".notes.txt.zaravi-AbC123", true, false}, // not a picture's
        {".holiday.bmp.AbC123", true, false},      // no mark: not this program's
        {"kept.bmp", true, false},                 // a picture
    };
    for (const Case& c : cases) {
        testsupport::WriteText(folder / c.name, "half");
        if (c.old) {
            struct timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, (folder / c.name).c_str(), times, 0), 0) << c.name;
        }
    }
    for (const bool pcx : {false, true}) {
        const auto path = folder / (pcx ? "shot.pcx" : "shot.bmp");
        ASSERT_EQ(pcx ? WritePCXFile(sprite, path.string()) : WriteBMPFile(sprite, path.string()), 0);
        for (const Case& c : cases)
            EXPECT_EQ(std::filesystem::exists(folder / c.name), !c.removed) << c.name << (pcx ? ", PCX" : ", BMP");
    }
}

TEST_F(LabSnapshot, NoPlaceOrNoPictureWritesNothing)
{
    const int16_t sprite = MakeSprite({{1, 2, 3}});
    const auto missing = folder / "no such folder" / "shot";
    EXPECT_EQ(WriteBMPFile(sprite, missing.string()), -1);
    EXPECT_EQ(WritePCXFile(sprite, missing.string()), -2);

    // A picture an adult made read-only stays as it is.
    const auto locked = folder / "locked.bmp";
    const Bytes old = {'o', 'l', 'd'};
    ASSERT_EQ(platform::WriteFileAtomically(locked, old.data(), old.size(), 0444), platform::WriteResult::Ok);
    if (::access(locked.c_str(), W_OK) != 0) { // root may write anything
        EXPECT_EQ(WriteBMPFile(sprite, locked.string()), -1);
        EXPECT_EQ(WritePCXFile(sprite, locked.string()), -2);
        EXPECT_EQ(ReadAll(locked), old);
    }

    // A folder in the file's place is not replaced.
    std::filesystem::create_directory(folder / "a folder");
    EXPECT_EQ(WriteBMPFile(sprite, (folder / "a folder").string()), -1);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "a folder"));

    // A sprite that is gone gives no file at all.
    const int16_t gone = MakeSprite({{1}});
    DeleteSprite(gone);
    made.pop_back();
    const auto none = folder / "none.bmp";
    EXPECT_EQ(WriteBMPFile(gone, none.string()), -1);
    EXPECT_EQ(WritePCXFile(gone, none.string()), -1);
    EXPECT_FALSE(std::filesystem::exists(none));
}

} // namespace
