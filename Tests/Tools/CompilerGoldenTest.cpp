// SPDX-License-Identifier: GPL-3.0-or-later
// The content compiler's module files compared byte for byte with files
// laid out by hand from the format, so that writer and reader cannot agree
// on a wrong layout between themselves.
#include "Tools/ContentCompiler.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct CompilerGolden : ::testing::Test {
    testsupport::TempFolder folder;

    Bytes CompileModule(const std::string& manifest, int module)
    {
        testsupport::WriteText(folder / "main.manifest", manifest);
        content::CContentCompiler compiler;
        compiler.ReadManifest(folder / "main.manifest");
        compiler.WriteModules(folder / "out", "Zaravi");
        const std::string text = testsupport::ReadText(folder / "out" / ("Zaravi" + std::to_string(module) + ".res"));
        return Bytes(text.begin(), text.end());
    }
};

TEST_F(CompilerGolden, SmallManifestGivesTheseBytes)
{
    testsupport::WriteText(folder / "raw.bin", "RAW");
    const Bytes file = CompileModule("module 2\n"
                                     "SPR 5 bytes 5 4 3 2 1\n"
                                     "IST 921 list Volt Ohm Farad\n"
                                     "sprt 1 int16 -2 300\n"
                                     "PNT 0 int32 -1\n"
                                     "SPR 3 file raw.bin\n",
                                     2);
    const Bytes expected = {
        // Header: magic, directory at 41, reserved.
        0x1A, 0x92, 0x29, 0x00, 0x00, 0x00, 0x00, 0x00,
        // Data in manifest order.
        0x05, 0x04, 0x03, 0x02, 0x01,                                  // 8: SPR 2005
        0x03, 0x00, 'V', 'o', 'l', 't', 0x00, 'O', 'h', 'm', 0x00,     // 13: IST 2921
        'F', 'a', 'r', 'a', 'd', 0x00,
        0xFE, 0xFF, 0x2C, 0x01,                                        // 30: sprt 2001
        0xFF, 0xFF, 0xFF, 0xFF,                                        // 34: PNT 2000
        'R', 'A', 'W',                                                 // 38: SPR 2003
        // 41: the directory, by tag value (three-character tags first),
        // then id.
        'I', 'S', 'T', 0x00, 0x69, 0x0B, 0x0D, 0x00, 0x00, 0x00, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00,
        'P', 'N', 'T', 0x00, 0xD0, 0x07, 0x22, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,
        'S', 'P', 'R', 0x00, 0xD3, 0x07, 0x26, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00,
        'S', 'P', 'R', 0x00, 0xD5, 0x07, 0x08, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00,
        's', 'p', 'r', 't', 0xD1, 0x07, 0x1E, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,
    };
    EXPECT_EQ(file, expected);
}

TEST_F(CompilerGolden, ModuleWithoutResourcesIsAHeaderAlone)
{
    const Bytes file = CompileModule("module 4\n", 4);
    EXPECT_EQ(file, (Bytes{0x1A, 0x92, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

TEST_F(CompilerGolden, CompressedResourceIsFramedAsTheFormatSays)
{
    const Bytes file = CompileModule("module 3\nSND 990 bytes 65 66 65 66 65 66 65 66 65 66 compress\n", 3);
    // The zlib stream is zlib's own choice; everything around it is ours.
    ASSERT_GE(file.size(), 8u + 34u + 16u);
    const size_t stream = file.size() - 8 - 34 - 16;
    const uint8_t streamLow = static_cast<uint8_t>(stream);
    const uint8_t directory = static_cast<uint8_t>(8 + 34 + stream);
    const uint8_t size = static_cast<uint8_t>(34 + stream);
    ASSERT_LT(8 + 34 + stream, 256u);

    const Bytes header = {0x1A, 0x92, directory, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 8), header);
    const Bytes payloadHeader = {
        'Z', 'L', 'I', 'B', ' ', 'C', 'O', 'M', 'P', 'R', 'E', 'S', 'S', 'E', 'D', ' ',
        'D', 'A', 'T', 'A', ' ', 'F', 'I', 'L', 'E', 0x00,
        0x0A, 0x00, 0x00, 0x00,      // uncompressed size 10
        streamLow, 0x00, 0x00, 0x00, // compressed size
    };
    EXPECT_EQ(Bytes(file.begin() + 8, file.begin() + 42), payloadHeader);
    const Bytes entry = {'S', 'N', 'D', 0x00, 0x96, 0x0F, 0x08, 0x00, 0x00, 0x00, size, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(Bytes(file.end() - 16, file.end()), entry);

    // The stream is a zlib stream of exactly the ten bytes.
    Bytes out(32);
    uLongf outLength = out.size();
    ASSERT_EQ(uncompress(out.data(), &outLength, file.data() + 42, static_cast<uLong>(stream)), Z_OK);
    out.resize(outLength);
    EXPECT_EQ(std::string(out.begin(), out.end()), "ABABABABAB");
}

} // namespace
