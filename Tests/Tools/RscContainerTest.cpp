// SPDX-License-Identifier: GPL-3.0-or-later
// The content compiler's containers: `container NAME` lines in, ".rsc" files
// out, read back through the program's own container class.
#include "Engine/Core/CRscFile.h"
#include "Platform/BinaryFile.h"
#include "Support/TempFolder.h"
#include "Tools/ContentCompiler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::WriteText;
using Bytes = std::vector<uint8_t>;

// Takes manifest text through the compiler to files on disk. Compile writes the text into a
// temporary folder, has the compiler read it and returns the paths that WriteModules reports under
// "out". Read then fetches one resource by tag and id from an opened container as plain bytes, so
// tests can compare whole contents.
struct ContainerCompiler : ::testing::Test {
    testsupport::TempFolder folder;
    content::CContentCompiler compiler;

    std::vector<std::filesystem::path> Compile(const std::string& manifest)
    {
        WriteText(folder / "main.manifest", manifest);
        compiler.ReadManifest(folder / "main.manifest");
        return compiler.WriteModules(folder / "out", "Zaravi");
    }
    Bytes Read(CRscFile& rsc, const char* tag, int16_t id)
    {
        Handle h = rsc.GetResource(MakeResTag(tag), id);
        // A missing resource is recorded as a failure without stopping the test; the empty result
        // then also fails any comparison with non-empty bytes.
        if (!h) {
            ADD_FAILURE() << tag << " " << id << " missing";
            return {};
        }
        return Bytes(DerefHandle(h), DerefHandle(h) + GetHandleSize(h));
    }
};

TEST_F(ContainerCompiler, WritesContainersBesideTheModules)
{
    // Must exist before Compile runs, because the `data 2001 file` line takes its bytes from it.
    WriteText(folder / "board.bin", "BOARD");
    const auto written = Compile("module 2\n"
                                 "IST 921 list \"Volt\"\n"
                                 "container lab2000.rsc\n"
                                 "slot 2000 int16 0 2001 0 2002\n"
                                 "text 2001 bytes 0x4C 0x61 0x62 0\n"
                                 "data 2001 file board.bin\n"
                                 "\"pup \" -3 int16 1\n"
                                 "container empty.rsc\n"
                                 "module 5\n"
                                 "IST 984 list \"x\"\n");
    ASSERT_EQ(written.size(), 4u);
    EXPECT_EQ(written[0].filename(), "Zaravi2.res");
    // empty.rsc comes ahead of lab2000.rsc although the manifest declares it later, so the result
    // does not follow manifest order.
    EXPECT_EQ(written[2].filename(), "empty.rsc");
    EXPECT_EQ(written[3].filename(), "lab2000.rsc");
    // The `module 5` line ends the open container, so the IST after it belongs to the module.
    EXPECT_TRUE(compiler.Modules().at(5).Build().size() > 0);

    platform::BinaryFile file;
    ASSERT_EQ(file.Open(folder / "out" / "lab2000.rsc", platform::BinaryFile::Access::Read, false, false), 0);
    CRscFile rsc;
    ASSERT_EQ(rsc.OpenOnFile(2000, &file), 0);
    EXPECT_EQ(rsc.GetEntryCount(), 4);
    // Each int16 is stored low byte first: 2001 is 0x07D1, giving D1 07.
    EXPECT_EQ(Read(rsc, "slot", 2000), (Bytes{0, 0, 0xD1, 0x07, 0, 0, 0xD2, 0x07}));
    EXPECT_EQ(Read(rsc, "text", 2001), (Bytes{'L', 'a', 'b', 0}));
    EXPECT_EQ(Read(rsc, "data", 2001), (Bytes{'B', 'O', 'A', 'R', 'D'}));
    // The quoted tag keeps its trailing blank, and negative ids are valid.
    EXPECT_EQ(Read(rsc, "pup ", -3), (Bytes{1, 0}));
    for (int32_t i = 0; i < rsc.GetEntryCount(); ++i)
        EXPECT_EQ(rsc.GetEntries()[i].flags, rscfile::kOwnOrderFlag);

    // A container declared without entries still yields a file that opens, with a count of zero.
    CRscFile empty;
    platform::BinaryFile emptyFile;
    ASSERT_EQ(emptyFile.Open(folder / "out" / "empty.rsc", platform::BinaryFile::Access::Read, false, false), 0);
    ASSERT_EQ(empty.OpenOnFile(2000, &emptyFile), 0);
    EXPECT_EQ(empty.GetEntryCount(), 0);
}

TEST_F(ContainerCompiler, RefusesBadContainerLines)
{
    // In order: a path, a wrong extension, no base name, two names, a repeated tag and id, an id
    // above the int16 limit of 32767, and an entry with no container open.
    const char* bad[] = {
        "container ../outside.rsc\n",
        "container lab.res\n",
        "container .rsc\n",
        "container a.rsc b.rsc\n",
        "container a.rsc\ndata 1 bytes 1\ndata 1 bytes 2\n",
        "container a.rsc\ndata 40000 bytes 1\n",
        "data 1 bytes 1\n",
    };
    for (const char* manifest : bad) {
        // A new compiler for each case keeps a container opened by an earlier manifest from
        // accepting the last case's lone entry.
        content::CContentCompiler fresh;
        WriteText(folder / "bad.manifest", manifest);
        EXPECT_THROW(fresh.ReadManifest(folder / "bad.manifest"), content::ContentError) << manifest;
    }
}

} // namespace
