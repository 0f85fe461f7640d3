// SPDX-License-Identifier: GPL-3.0-or-later
// A module resource file laid out byte by byte by hand, read through the
// program's reader: the bytes on disk are checked against the format itself,
// not only against our own writer.
#include "Engine/Core/CResMgr.h"
#include "Engine/Core/CResourceHost.h"
#include "Engine/Core/ResourceCalls.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Module 2's file: five resources whose data lie in another order than the
// directory's, two reserved words that are not zero, a three- and a
// four-character tag, two ids under one tag, and a compressed payload whose
// zlib stream was written by hand (a fixed-Huffman block that is not what
// our own compressor would make of the same bytes).
const Bytes kModuleFile = {
    // Header.
    0x1A, 0x92,             // magic 0x921A
    0x50, 0x00, 0x00, 0x00, // directory at offset 80
    0xEF, 0xBE,             // reserved, not read

    // Offset 8: SPR 2005, five bytes.
    0x05, 0x04, 0x03, 0x02, 0x01,

    // Offset 13: IST 2921, three strings.
    0x03, 0x00,
    'V', 'o', 'l', 't', 0x00,
    'O', 'h', 'm', 0x00,
    'F', 'a', 'r', 'a', 'd', 0x00,

    // Offset 30: sprt 2001, three bytes.
    0xAA, 0xBB, 0xCC,

    // Offset 33: SND 2990, a compressed payload of "ABABABABAB".
    'Z', 'L', 'I', 'B', ' ', 'C', 'O', 'M', 'P', 'R', 'E', 'S', 'S', 'E', 'D', ' ',
    'D', 'A', 'T', 'A', ' ', 'F', 'I', 'L', 'E', 0x00,
    0x0A, 0x00, 0x00, 0x00, // uncompressed size 10
    0x0B, 0x00, 0x00, 0x00, // compressed size 11
    0x78, 0x9C,             // zlib header: deflate, 32K window
    // One final fixed-Huffman block: literal 'A', literal 'B', a match of
    // length 8 at distance 2, end of block.
    0x73, 0x74, 0x82, 0x41, 0x00,
    0x0E, 0x1A, 0x02, 0x90, // Adler-32 of the ten bytes, big-endian

    // Offset 78: SPR 2003, two bytes.
    0x07, 0x08,

    // Offset 80: the directory, by tag value then id.
    // tag                   id          offset                  size                    reserved
    'I', 'S', 'T', 0x00,     0x69, 0x0B, 0x0D, 0x00, 0x00, 0x00, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00,
    'S', 'N', 'D', 0x00,     0xAE, 0x0B, 0x21, 0x00, 0x00, 0x00, 0x2D, 0x00, 0x00, 0x00, 0x34, 0x12,
    'S', 'P', 'R', 0x00,     0xD3, 0x07, 0x4E, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
    'S', 'P', 'R', 0x00,     0xD5, 0x07, 0x08, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00,
    's', 'p', 'r', 't',      0xD1, 0x07, 0x1E, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00,
};

constexpr ResTag kIST = 0x495354;
constexpr ResTag kSND = 0x534E44;
constexpr ResTag kSPR = 0x535052;
constexpr ResTag kSprt = 0x73707274;

struct GoldenFile : ::testing::Test {
    testsupport::TempFolder folder;
    CResMgr reader;

    void SetUp() override
    {
        ASSERT_EQ(kModuleFile.size(), 160u);
        testsupport::WriteText(folder / "Zaravi2.res", std::string(kModuleFile.begin(), kModuleFile.end()));
        ASSERT_EQ(reader.Open((folder / "Zaravi2.res").c_str()), 1);
    }
    Bytes Whole(ResTag tag, int32_t id)
    {
        SResDirEntry* entry = reader.FindEntry(tag, id);
        if (!entry) {
            ADD_FAILURE() << std::hex << tag << std::dec << " " << id << " missing";
            return {};
        }
        Bytes data(entry->size);
        EXPECT_EQ(reader.ReadEntry(data.data(), entry), 1);
        return data;
    }
};

TEST_F(GoldenFile, DirectoryIsReadAsLaidOut)
{
    struct Expected {
        ResTag tag;
        int32_t id;
        int32_t offset;
        uint32_t size;
        uint16_t reserved;
    };
    const Expected expected[] = {
        {kIST, 2921, 13, 17, 0},
        {kSND, 2990, 33, 45, 0x1234},
        {kSPR, 2003, 78, 2, 0},
        {kSPR, 2005, 8, 5, 0},
        {kSprt, 2001, 30, 3, 0},
    };
    ASSERT_EQ(reader.GetEntryCount(), 5u);
    const SResDirEntry* entries = reader.GetEntries();
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].tag, expected[i].tag);
        EXPECT_EQ(entries[i].id, expected[i].id);
        EXPECT_EQ(entries[i].offset, expected[i].offset);
        EXPECT_EQ(entries[i].size, expected[i].size);
        EXPECT_EQ(entries[i].reserved, expected[i].reserved);
        EXPECT_EQ(entries[i].cursor, 0);
        EXPECT_EQ(entries[i].owner, &reader);
    }
    EXPECT_EQ(MakeResTag("sprt"), kSprt);
    EXPECT_EQ(MakeResTag("SPR"), kSPR);
}

TEST_F(GoldenFile, ResourcesAreFoundByTagAndId)
{
    EXPECT_EQ(Whole(kSPR, 2005), (Bytes{5, 4, 3, 2, 1}));
    EXPECT_EQ(Whole(kSPR, 2003), (Bytes{7, 8}));
    EXPECT_EQ(Whole(kSprt, 2001), (Bytes{0xAA, 0xBB, 0xCC}));
    EXPECT_EQ(Whole(kSND, 2990).size(), 45u);
    // Near misses: another id, another tag, the tag's other spelling.
    EXPECT_EQ(reader.FindEntry(kSPR, 2004), nullptr);
    EXPECT_EQ(reader.FindEntry(kSPR, 2001), nullptr);
    EXPECT_EQ(reader.FindEntry(kSprt, 2005), nullptr);
    EXPECT_EQ(reader.FindEntry(0x00525053, 2005), nullptr);
    EXPECT_EQ(reader.FindEntry(kIST, 2990), nullptr);

    // A list read in pieces, as the string readers do.
    SResDirEntry* list = reader.FindEntry(kIST, 2921);
    ASSERT_NE(list, nullptr);
    uint8_t count[2] = {};
    ASSERT_EQ(reader.ReadAt(count, list, 2, 0), 1);
    EXPECT_EQ(count[0] | count[1] << 8, 3);
    char text[5] = {};
    ASSERT_EQ(reader.ReadNext(text, list, 5), 1);
    EXPECT_STREQ(text, "Volt");
    ASSERT_EQ(reader.ReadNext(text, list, 4), 1);
    EXPECT_STREQ(text, "Ohm");
    EXPECT_EQ(list->cursor, 11);
}

TEST_F(GoldenFile, HandWrittenZlibStreamExpands)
{
    uint32_t length = 0;
    uint8_t* data = reader.ReadCompressed(reader.FindEntry(kSND, 2990), &length);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), length), "ABABABABAB");
    std::free(data);
    // A resource that does not begin with the signature is not compressed.
    EXPECT_EQ(reader.ReadCompressed(reader.FindEntry(kIST, 2921), &length), nullptr);
}

TEST_F(GoldenFile, ProceduralCallsReadTheSameBytes)
{
    reader.Close();
    CResourceHost host;
    host.SetResourcePath(folder.Path().string());
    host.SetCurrentModule(2);
    ASSERT_TRUE(host.OpenModuleResFile(2, false));

    EXPECT_EQ(CountIndStrings(921), 3);
    const char* names[] = {"Volt", "Volt", "Ohm", "Farad"};
    for (int16_t index = 0; index <= 3; ++index) {
        char out[kIndStringBufferSize] = {};
        GetIndString(out, 921, index);
        EXPECT_STREQ(out, names[index]) << "index " << index;
    }
    EXPECT_EQ(GetResourceSize(kSPR, 5), 5u);
    EXPECT_TRUE(ResourceExists(kSprt, 1));
    EXPECT_FALSE(ResourceExists(kSprt, 3));
    void* copy = LoadResourceCopy(kSPR, 3);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Bytes(static_cast<uint8_t*>(copy), static_cast<uint8_t*>(copy) + 2), (Bytes{7, 8}));
    FreeResourceCopy(copy);
}

} // namespace
