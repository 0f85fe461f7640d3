// SPDX-License-Identifier: GPL-3.0-or-later
// The kinds of the lab containers: a name as plain text and the slot
// table, big-endian, in the order of its source; and the build's refusal
// of a slot whose lab has no name or no board.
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

// Each test gets its own folder for the sources and the output. Tests write slots.txt there before
// calling Build(), whose manifests name it.
struct LabKinds : ::testing::Test {
    testsupport::TempFolder folder;

    // Compiles the manifest into a fresh compiler; the container's
    // resource, or nothing when the build refuses (the message in `error`).
    Bytes Build(const std::string& manifest, const char* tag, int16_t id)
    {
        content::CContentCompiler compiler;
        WriteText(folder / "main.manifest", manifest);
        error.clear();
        // Reading and writing are both inside the try, so a refusal at either step is caught. The
        // early return also keeps a container left by an earlier build from being read.
        try {
            compiler.ReadManifest(folder / "main.manifest");
            compiler.WriteModules(folder / "out", "Zaravi");
        } catch (const content::ContentError& e) {
            error = e.what();
            return {};
        }
        // Declared before the CRscFile that works on it, so it is destroyed after it.
        platform::BinaryFile file;
        EXPECT_EQ(file.Open(folder / "out" / "labs.rsc", platform::BinaryFile::Access::Read, false, false), 0);
        CRscFile rsc;
        EXPECT_EQ(rsc.OpenOnFile(2000, &file), 0);
        Handle h = rsc.GetResource(MakeResTag(tag), id);
        // The bytes are copied out while the container is still open. A resource that isn't there
        // also gives an empty result, so only `error` tells that from a refusal.
        return h ? Bytes(DerefHandle(h), DerefHandle(h) + GetHandleSize(h)) : Bytes{};
    }
    std::string error;
};

TEST_F(LabKinds, TheSlotTableListsItsLabsBigEndianInTheOrderOfItsSource)
{
    // Mixes a comment line, a blank line, a comment after a number, a Windows line end and a last
    // line without any end.
    WriteText(folder / "slots.txt", "# first the bulb\n3\n\n0   # an empty slot\n-2\r\n258");
    const std::string manifest = "container labs.rsc\n"
                                 "slot 2000 slot-table slots.txt\n"
                                 "text 3 text \"Light a bulb\"\n"
                                 "data 3 bytes 1\n"
                                 "text -2 text \"A\"\n"
                                 "data -2 bytes 1\n"
                                 "text 258 text \"B\"\n"
                                 "data 258 bytes 1\n";
    // Four bytes a slot: two zeros, then the id in 16 bits, high byte first. -2 gives FF FE with
    // the zeros before it unchanged, and 258 gives 1 2, which would show swapped bytes.
    EXPECT_EQ(Build(manifest, "slot", 2000), (Bytes{0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0xFF, 0xFE, 0, 0, 1, 2})) << error;
    EXPECT_EQ(Build(manifest, "text", 3), (Bytes{'L', 'i', 'g', 'h', 't', ' ', 'a', ' ', 'b', 'u', 'l', 'b'}))
        << "a name is its bytes, with no zero at the end";
}

TEST_F(LabKinds, RefusesTablesAndNamesItCannotWrite)
{
    // One slot over the limit. Zeros are empty slots, which may repeat and need no name or board,
    // so only their number is at fault.
    std::string full;
    for (int i = 1; i <= 251; ++i)
        full += "0\n";
    struct Case {
        const char* what;
        std::string slots;
        std::string manifest;
        const char* message;
    };
    // The name cases leave the slot file empty, so no slot can be refused first. In the control
    // character case the manifest holds a backslash and an n, which its reader turns into a line
    // break.
    const Case cases[] = {
        {"a lab twice", "1\n1\n", "", "has a slot already"},
        {"not a number", "one\n", "", "is not a lab id"},
        {"beyond 16 bits", "40000\n", "", "is not a lab id"},
        {"two ids a line", "1 2\n", "", "one lab id a line"},
        {"too many slots", full, "", "at most 250 slots"},
        {"an empty name", "", "text 1 text \"\"\n", "empty"},
        {"a control character", "", "text 1 text \"a\\nb\"\n", "control character"},
        {"a slot's lab without its board", "1\n", "text 1 text \"A\"\n", "has no 'data' 1"},
        {"a slot's lab without its name", "1\n", "data 1 bytes 1\n", "has no 'text' 1"},
    };
    for (const Case& c : cases) {
        WriteText(folder / "slots.txt", c.slots);
        EXPECT_TRUE(Build("container labs.rsc\nslot 2000 slot-table slots.txt\n" + c.manifest, "slot", 2000).empty())
            << c.what;
        // The empty result alone could also mean a missing resource; the message proves that the
        // build was refused, and for the expected reason.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

} // namespace
