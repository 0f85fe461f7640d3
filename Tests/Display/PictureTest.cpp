// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures from outside: PCX and BMP files, good and damaged, and the
// device pixel formats.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Engine/Display/CDibG.h"
#include "Engine/Display/CPalId.h"
#include "Engine/Display/CPcxFile.h"
#include "Engine/Display/DevicePixels.h"
#include "Engine/Display/DisplayFaults.h"
#include "Support/TempFolder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the low byte first, as both PCX and BMP headers need. The two bytes must already exist,
// since nothing here grows the buffer.
void Put16(Bytes& b, size_t at, int v)
{
    b[at] = static_cast<uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}
void Put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// A 3 x 2 picture: top line 1 2 3 (3 as a run of one), bottom line a run
// of three 200s; palette entry k is (k, 2k, 3k).
Bytes Pcx3x2()
{
    Bytes b(128, 0);
    // The header fields set here are the PCX signature, run-length encoding and 8 bits per pixel.
    // xmin and ymin stay 0, and the maxima are inclusive, so an xmax of 2 means 3 pixels.
    b[0] = 10;
    b[2] = 1;
    b[3] = 8;
    Put16(b, 8, 2);  // xmax
    Put16(b, 10, 1); // ymax
    b[65] = 1;
    Put16(b, 66, 3);
    // A byte with its top two bits set is a run whose length is the low six bits: C1 is one pixel,
    // C3 three. 200 is C8 and has both bits set, so it could not stand alone as a pixel and has to
    // follow a run byte.
    for (uint8_t v : {1, 2, 0xC1, 3, 0xC3, 200})
        b.push_back(v);
    b.push_back(12); // the palette marker of PCX files
    for (int k = 0; k < 256; ++k)
        for (int m = 1; m <= 3; ++m)
            b.push_back(static_cast<uint8_t>(k * m));
    // The palette is the last 768 bytes: drop the marker's place before it.
    b.erase(b.end() - 769);
    return b;
}

TEST(Pcx, DecodesTopLineFirstIntoPaddedRows)
{
    const Bytes file = Pcx3x2();
    CPcxFile pcx;
    ASSERT_TRUE(pcx.ReadBytes(file.data(), file.size(), "3x2"));
    EXPECT_EQ(pcx.GetWidth(), 3);
    EXPECT_EQ(pcx.GetHeight(), 2);
    EXPECT_EQ(pcx.GetStride(), 4);
    // With no buffer, Decode only reports the size needed: two rows of 3 pixels, each padded to 4
    // bytes.
    EXPECT_EQ(pcx.Decode(nullptr, false), 8u);
    uint8_t rows[8];
    // The fill value shows what Decode leaves alone: the padding byte of each row must still be EE
    // afterwards.
    std::memset(rows, 0xEE, sizeof rows);
    pcx.Decode(rows, false);
    EXPECT_EQ((Bytes(rows, rows + 8)), (Bytes{1, 2, 3, 0xEE, 200, 200, 200, 0xEE}));
    // The flag reverses the row order, so the bottom line of 200s comes first.
    pcx.Decode(rows, true);
    EXPECT_EQ((Bytes(rows, rows + 3)), (Bytes{200, 200, 200}));
    ASSERT_NE(pcx.GetPalette(), nullptr);
    // The third component of entry 5 is 3 * 5 = 15.
    EXPECT_EQ(pcx.GetPalette()[3 * 5 + 2], 15);

    // Into a bottom-up bitmap, the top line is the top row.
    InitDIBSystem("", true, 0);
    testsupport::TempFolder folder;
    testsupport::WriteText(folder / "p.pcx", std::string(file.begin(), file.end()));
    CPalId palette;
    CDibG dib;
    dib.LoadFromPCXFile((folder / "p.pcx").string(), &palette);
    EXPECT_EQ(dib.GetPixelXY(0, 0), 1);
    EXPECT_EQ(dib.GetPixelXY(2, 0), 3);
    EXPECT_EQ(dib.GetPixelXY(1, 1), 200);
    ASSERT_TRUE(palette.HasPalette());
    EXPECT_EQ(palette.Entries()[100].green, 200);
    // A reload of another size is refused; of the same size it is read.
    dib.ReloadFromPCXFile((folder / "p.pcx").string(), &palette);
    CDibG other;
    // A row 4 pixels wide takes the same 4 bytes as a padded row of 3, so the buffers are equally
    // large and only comparing the width itself can tell the two apart.
    other.Create(4, 2, nullptr);
    EXPECT_THROW(other.ReloadFromPCXFile((folder / "p.pcx").string(), &palette), CResourceFailure);
}

TEST(Pcx, DamagedFilesAreRefusedAndRunsStayInTheirLines)
{
    const Bytes good = Pcx3x2();
    // Each case changes its own copy of the good file, so damage never carries over to the next.
    auto with = [&](auto change) {
        Bytes b = good;
        change(b);
        return b;
    };
    // With the last byte gone, the final 768 bytes begin one byte earlier and take in the 200 that
    // belongs to the last run. The pixel data then ends on a bare C3, the same state the last case
    // builds directly. A ymax of 40 asks for 41 lines from 6 bytes.
    struct {
        const char* name;
        Bytes file;
        bool ok;
    } cases[] = {
        {"good", good, true},
        {"empty", {}, false},
        {"header only", Bytes(good.begin(), good.begin() + 128), false},
        {"palette cut short", Bytes(good.begin(), good.end() - 1), false},
        {"4 bits per pixel", with([](Bytes& b) { b[3] = 4; }), false},
        {"xmax before xmin", with([](Bytes& b) { Put16(b, 4, 5); }), false},
        {"enormous", with([](Bytes& b) { Put16(b, 8, 30000); }), false},
        {"no bytes per line", with([](Bytes& b) { Put16(b, 66, 0); }), false},
        {"lines missing", with([](Bytes& b) { Put16(b, 10, 40); }), false},
        {"run without its value", with([](Bytes& b) { b.erase(b.begin() + 133); b[132] = 0xC3; }), false},
    };
    for (const auto& c : cases) {
        CPcxFile pcx;
        EXPECT_EQ(pcx.ReadBytes(c.file.data(), c.file.size(), c.name), c.ok) << c.name;
        EXPECT_EQ(pcx.IsLoaded(), c.ok) << c.name;
    }

    // A run of 63 in a 3-pixel line fills the line and stops there.
    Bytes wide = good;
    wide[128] = 0xFF; // run of 63 ...
    wide[129] = 9;    // ... of 9
    CPcxFile pcx;
    ASSERT_TRUE(pcx.ReadBytes(wide.data(), wide.size(), "run"));
    // Sixteen bytes beyond the 8 that Decode needs, so a run written too far would land in them
    // and be seen.
    std::vector<uint8_t> rows(8 + 16, 0xEE);
    pcx.Decode(rows.data(), false);
    EXPECT_EQ((Bytes(rows.begin(), rows.begin() + 4)), (Bytes{9, 9, 9, 0xEE}));
    EXPECT_EQ(rows[8], 0xEE); // nothing past the buffer's two rows
}

// Builds a BMP whose rows are laid out for 8 bits per pixel whatever bits says; that argument
// reaches only the header, which is how the 24-bit case is made. A negative height is stored as it
// is and marks a top-down picture, while the rows are counted by its absolute value.
Bytes Bmp(int width, int height, int bits = 8)
{
    // Rounds a row up to a multiple of 4 bytes: a width of 5 gives (40 + 31) / 32 * 4 = 8.
    const int rowBytes = (width * 8 + 31) / 32 * 4;
    // 54 bytes of headers and 256 colours of 4 bytes put the pixels at 1078.
    Bytes b(54 + 1024 + static_cast<size_t>(rowBytes) * static_cast<size_t>(std::abs(height)), 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<uint32_t>(b.size()));
    Put32(b, 10, 54 + 1024);
    Put32(b, 14, 40);
    Put32(b, 18, static_cast<uint32_t>(width));
    Put32(b, 22, static_cast<uint32_t>(height));
    Put16(b, 26, 1);
    Put16(b, 28, bits);
    for (int k = 0; k < 256; ++k) {
        b[54 + 4 * k] = static_cast<uint8_t>(k);         // blue
        b[54 + 4 * k + 2] = static_cast<uint8_t>(255 - k); // red
    }
    // Bottom row first in the file: memory row r holds 10 + r.
    for (int r = 0; r < std::abs(height); ++r)
        std::memset(b.data() + 1078 + static_cast<size_t>(r * rowBytes), 10 + r, static_cast<size_t>(rowBytes));
    return b;
}

TEST(Bmp, LoadsAndRefusesDamagedHeadersBeforeReading)
{
    InitDIBSystem("", true, 0);
    testsupport::TempFolder folder;
    // Each call overwrites the same file, so a later read of b.bmp sees whatever was loaded last.
    auto load = [&](const Bytes& file, CDibG& dib, CPalId* palette) {
        testsupport::WriteText(folder / "b.bmp", std::string(file.begin(), file.end()));
        dib.LoadFromFile((folder / "b.bmp").string(), palette);
    };
    {
        CDibG dib;
        CPalId palette;
        load(Bmp(5, 3), dib, &palette);
        EXPECT_EQ(dib.GetWidth(), 5);
        EXPECT_EQ(dib.GetPixelXY(0, 2), 10); // the file's first row is the bottom
        // The file's third row, filled with 12, is the top one when the height is positive.
        EXPECT_EQ(dib.GetPixelXY(4, 0), 12);
        EXPECT_EQ(palette.Entries()[20].red, 235);
        CDibG topDown;
        load(Bmp(5, -3), topDown, nullptr);
        EXPECT_EQ(topDown.GetPixelXY(0, 0), 10);
        CPalId fromFile;
        // Reads the colours of the top-down file written just before, so a negative height must
        // not stop the palette from loading.
        fromFile.LoadFromBMP((folder / "b.bmp").string());
        EXPECT_EQ(fromFile.Entries()[20].blue, 20);
    }
    auto with = [](Bytes b, auto change) {
        change(b);
        return b;
    };
    // Several cases aim at arithmetic: 100000 x 100000 does not fit in 32 bits, and the smallest
    // int has no positive counterpart to serve as a height. A 4 x 4 picture holds 16 pixel bytes,
    // so a stated height of 5 needs 20 and finds too few.
    struct {
        const char* name;
        Bytes file;
    } damaged[] = {
        {"empty", {}},
        {"cut in the header", [] { Bytes b = Bmp(4, 4); b.resize(30); return b; }()},
        {"not a bitmap", with(Bmp(4, 4), [](Bytes& b) { b[0] = 'X'; })},
        {"24 bits", Bmp(4, 4, 24)},
        {"compressed", with(Bmp(4, 4), [](Bytes& b) { Put32(b, 30, 1); })},
        {"no width", with(Bmp(4, 4), [](Bytes& b) { Put32(b, 18, 0); })},
        {"negative width", with(Bmp(4, 4), [](Bytes& b) { Put32(b, 18, 0xFFFFFFF0u); })},
        {"enormous", with(Bmp(4, 4), [](Bytes& b) { Put32(b, 18, 100000); Put32(b, 22, 100000); })},
        {"height of the smallest int", with(Bmp(4, 4), [](Bytes& b) { Put32(b, 22, 0x80000000u); })},
        {"header size past the file", with(Bmp(4, 4), [](Bytes& b) { Put32(b, 14, 0x7FFFFFFF); })},
        {"too many colours", with(Bmp(4, 4), [](Bytes& b) { Put32(b, 46, 1000); })},
        {"pixels cut short", [] { Bytes b = Bmp(4, 4); b.resize(b.size() - 1); return b; }()},
        {"taller than the pixels", with(Bmp(4, 4), [](Bytes& b) { Put32(b, 22, 5); })},
    };
    for (const auto& c : damaged) {
        // Fresh objects for every case, so the checks after the throw show that a refused file
        // leaves neither a bitmap nor a palette behind.
        CDibG dib;
        CPalId palette;
        EXPECT_THROW(load(c.file, dib, &palette), CResourceFailure) << c.name;
        EXPECT_FALSE(dib.IsValid()) << c.name;
        EXPECT_FALSE(palette.HasPalette()) << c.name;
    }
    CDibG dib;
    EXPECT_THROW(dib.LoadFromFile((folder / "missing.bmp").string(), nullptr), CResourceFailure);
    EXPECT_THROW(dib.LoadFromResource("NOSUCH", nullptr), CResourceFailure);
}

TEST(DevicePixels, EachDepthWritesItsFormat)
{
    uint8_t palette[768] = {};
    auto set = [&](int i, uint8_t r, uint8_t g, uint8_t b) {
        palette[3 * i] = r;
        palette[3 * i + 1] = g;
        palette[3 * i + 2] = b;
    };
    set(1, 255, 255, 255);
    set(2, 8, 4, 8);
    set(3, 1, 2, 3);
    const uint8_t source[3] = {1, 2, 3};
    // Room for three pixels at the widest depth, 4 bytes each.
    uint8_t work[12];
    // Starts with a stray byte, so the comparisons also prove that each call replaces the old
    // contents and size.
    std::vector<uint8_t> bitmap{42};
    ASSERT_TRUE(SetBitmapBitsConverted(16, palette, bitmap, source, work, 3));
    // Sixteen bits are 5 red, 6 green and 5 blue, low byte first. (8, 4, 8) becomes 1, 1, 1 after
    // dropping the low bits, which is 0x0821, stored as 21 08; (1, 2, 3) loses every bit and
    // becomes 0.
    EXPECT_EQ(bitmap, (Bytes{0xFF, 0xFF, 0x21, 0x08, 0x00, 0x00}));
    ASSERT_TRUE(SetBitmapBitsConverted(32, palette, bitmap, source + 2, work, 1));
    // At 32 bits the unused byte comes first, then blue, green and red; at 24 bits the same order
    // follows without it.
    EXPECT_EQ(bitmap, (Bytes{0, 3, 2, 1}));
    ASSERT_TRUE(SetBitmapBitsConverted(24, palette, bitmap, source + 2, work, 1));
    EXPECT_EQ(bitmap, (Bytes{3, 2, 1}));
    ASSERT_TRUE(SetBitmapBitsConverted(8, palette, bitmap, source, work, 3));
    EXPECT_EQ(bitmap, (Bytes{1, 2, 3}));
    // A depth that is not supported is refused, and the bitmap keeps the result of the call
    // before.
    EXPECT_FALSE(SetBitmapBitsConverted(15, palette, bitmap, source, work, 3));
    EXPECT_EQ(bitmap, (Bytes{1, 2, 3}));
}

} // namespace
