// SPDX-License-Identifier: GPL-3.0-or-later
// The content compiler: manifests in, module files out, read back through
// the program's own reader.
#include "Engine/Core/CResMgr.h"
#include "Tools/CompiledModules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using contenttest::Bytes;
using testsupport::WriteText;

// Drives the content compiler from manifest text to finished module files and checks the result
// through CResMgr, so an error in either the writing or the reading side can fail a test. The
// inherited fixture supplies a temporary folder and one compiler, both new for each test, so
// modules never carry over between tests. Source files have to be written before the manifest
// naming them is compiled, and a module is opened only after WriteModules has run. Refused
// manifests take another path: Refusal gives each one its own compiler and hands back the error
// text.
struct Compiler : contenttest::CompiledModules {};

TEST_F(Compiler, RoundTripThroughTheReader)
{
    // The doubled backslash puts a two-character escape in the file, which the compiler turns into
    // a tab. In a strings source the blank line counts as an empty string and a leading # is
    // ordinary text.
    WriteText(folder / "names.txt", "Volt\nOhm\\tx\n\n#not a comment\n");
    WriteText(folder / "raw.bin", "RAW\x01");
    // Here, unlike in names.txt, the # line is a comment and yields no record. The bare 0 is an
    // exponent with no prefix text.
    WriteText(folder / "prefixes.txt", "# power prefix\n3 k\n0\n-3 m\n");
    // The # inside the tag HT# belongs to the word, while the one before "comment" ends the line.
    // The include carries on in module 2, so id 7 is stored as 2007.
    WriteText(folder / "shared.inc", "HT# 7 int32 -1 0x10 #comment\n");
    Compile("module 2   # the lab\n"
            "PNT 0 int16 0 -2\n"
            "IST 921 strings names.txt\n"
            "IST 922 list \"a b\" c \"q\\\"\"\n"
            "SND 990 file raw.bin compress\n"
            "sprt 5 bytes 1 2 255\n"
            "EXP 101 prefixes prefixes.txt\n"
            "include shared.inc\n"
            "SPR 2003 file raw.bin\n"
            "MOV 100 movie INTRO.AVI\n"
            "module 0\n"
            "AN_ 5 bytes 9\n");

    CResMgr lab;
    ASSERT_EQ(lab.Open((folder / "out" / "Zaravi2.res").c_str()), 1);
    // Nine counts the included HT# entry but not AN_, which follows the switch to module 0.
    EXPECT_EQ(lab.GetEntryCount(), 9u);
    EXPECT_EQ(Read(lab, "PNT", 2000), (Bytes{0, 0, 0xFE, 0xFF}));
    EXPECT_EQ(Read(lab, "IST", 2921), resfile::EncodeStringList({"Volt", "Ohm\tx", "", "#not a comment"}));
    EXPECT_EQ(Read(lab, "IST", 2922), resfile::EncodeStringList({"a b", "c", "q\""}));
    EXPECT_EQ(Read(lab, "sprt", 2005), (Bytes{1, 2, 255}));
    EXPECT_EQ(Read(lab, "HT#", 2007), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0, 0, 0}));
    EXPECT_EQ(Read(lab, "SPR", 2003), (Bytes{'R', 'A', 'W', 1}));
    EXPECT_EQ(Read(lab, "MOV", 2100), (Bytes{'I', 'N', 'T', 'R', 'O', '.', 'A', 'V', 'I', 0}));
    const Bytes prefixes = Read(lab, "EXP", 2101);
    // A two-byte count, then twelve bytes per record: the records start at 2, 14 and 26, each with
    // a 16-bit exponent followed by its text.
    ASSERT_EQ(prefixes.size(), 2u + 3 * 12);
    EXPECT_EQ(prefixes[0], 3);
    EXPECT_EQ(prefixes[2], 3);
    EXPECT_EQ(prefixes[4], 'k');
    EXPECT_EQ(prefixes[14 + 2], 0) << "empty prefix of the unit itself";
    EXPECT_EQ(static_cast<int16_t>(prefixes[26] | (prefixes[27] << 8)), -3);

    uint32_t length = 0;
    // The sound was stored with compress, so its entry size is that of the packed form;
    // ReadCompressed unpacks it and reports the real length. The caller owns the buffer and
    // releases it with free.
    uint8_t* sound = lab.ReadCompressed(lab.FindEntry(MakeResTag("SND"), 2990), &length);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(Bytes(sound, sound + length), (Bytes{'R', 'A', 'W', 1}));
    std::free(sound);

    // The directory came out sorted: bisection finds every entry, and
    // nothing that was not written.
    for (uint32_t i = 0; i < lab.GetEntryCount(); ++i) {
        const SResDirEntry& entry = lab.GetEntries()[i];
        // Comparing addresses shows that the search lands on this very entry, not merely on an
        // equal one.
        EXPECT_EQ(lab.FindEntry(entry.tag, entry.id), &entry) << ResTagText(entry.tag) << " " << entry.id;
    }
    EXPECT_EQ(lab.FindEntry(MakeResTag("sprt"), 5), nullptr) << "stored under its full id";
    EXPECT_EQ(lab.FindEntry(MakeResTag("SPR"), 2004), nullptr);
    EXPECT_EQ(lab.FindEntry(MakeResTag("AN_"), 5), nullptr) << "belongs to module 0";
    EXPECT_EQ(lab.FindEntry(MakeResTag("HT"), 2007), nullptr);

    CResMgr zero;
    ASSERT_EQ(zero.Open((folder / "out" / "Zaravi0.res").c_str()), 1);
    EXPECT_EQ(Read(zero, "AN_", 5), Bytes{9});

    // Every file read is a dependency of the build.
    const auto& deps = compiler.Dependencies();
    for (const char* name : {"main.manifest", "names.txt", "raw.bin", "shared.inc", "prefixes.txt"}) {
        EXPECT_NE(std::find(deps.begin(), deps.end(), (folder / name).lexically_normal()), deps.end()) << name;
    }
}

TEST_F(Compiler, SeveralManifestsAddToOneModule)
{
    WriteText(folder / "a.manifest", "module 1\nIST 921 list one\n");
    WriteText(folder / "b.manifest", "module 1\nSND 990 bytes 1\nmodule 5\n");
    // Both manifests go into the same compiler before anything is written, so the second "module
    // 1" extends the first.
    compiler.ReadManifest(folder / "a.manifest");
    compiler.ReadManifest(folder / "b.manifest");
    const auto written = compiler.WriteModules(folder / "out", "Zaravi");
    ASSERT_EQ(written.size(), 2u);
    CResMgr one;
    ASSERT_EQ(one.Open((folder / "out" / "Zaravi1.res").c_str()), 1);
    EXPECT_EQ(one.GetEntryCount(), 2u);
    CResMgr five;
    ASSERT_EQ(five.Open((folder / "out" / "Zaravi5.res").c_str()), 1);
    // A module line with no resources still produces a file that opens.
    EXPECT_EQ(five.GetEntryCount(), 0u);
}

TEST_F(Compiler, MistakesAreReportedWithTheirPlace)
{
    // Includes itself, so reading can end only at the compiler's nesting limit.
    WriteText(folder / "loop.inc", "include loop.inc\n");
    struct Case {
        const char* manifest;
        const char* expected; // part of the message
    };
    // Ids are checked in their full form, module * 1000 + id: in module 1 both 1 and 1001 mean
    // 1001 and collide, 2001 falls to module 2, and 999 in module 40 gives 40999, above 32767.
    const Case cases[] = {
        {"IST 1 list a\n", "no 'module' line"},
        {"module 1\nIST 1 nonsense a\n", "unknown kind"},
        {"module 1\nIS 1 list a\n", "not a tag"},
        {"module 1\nISTXX 1 list a\n", "not a tag"},
        {"module 1\nIST 2001 list a\n", "belongs to module 2"},
        {"module 1\nIST 1 list a\nIST 1 list b\n", "already in module 1"},
        {"module 1\nIST 1 list a\nIST 1001 list b\n", "already in module 1"},
        {"module 1\nIST x list a\n", "not a number"},
        {"module 1\nIST -1 list a\n", "out of range"},
        {"module 100\n", "out of range"},
        {"module 40\nIST 999 list a\n", "above 32767"},
        {"module 1\nSND 1 file missing.wav\n", "cannot read"},
        {"module 1\nIST 1 list \"open\n", "not closed"},
        {"module 1\nIST 1 list \"bad \\q\"\n", "unknown escape"},
        {"module 1\nIST 1 list \"\\x0\"\n", "two hex digits"},
        {"module 1\nIST 1 list \"a\\x00b\"\n", "zero byte"},
        {"module 1\nPNT 0 int16 70000\n", "out of range"},
        {"module 1\nPNT 0 int16\n", "at least one value"},
        {"module 1\nSND 1 file\n", "expected file SOURCE"},
        {"module 1\ninclude loop.inc\n", "nest too deep"},
        {"module 1\nPNT 0\n", "expected 'TAG ID KIND"},
        {"module 1\nMOV 1 movie ../up.avi\n", "plain file name"},
        {"module 1\nMOV 1 movie a.avi b.avi\n", "names one file"},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> error = Refusal(c.manifest);
        if (!error) {
            ADD_FAILURE() << "accepted: " << c.manifest;
            // Skips the checks below, which would dereference an empty optional; the remaining
            // cases still run.
            continue;
        }
        EXPECT_NE(error->find(c.expected), std::string::npos) << c.manifest << " gave: " << *error;
        // The message must also hold the folder's path, so that the author can find the faulty
        // manifest.
        EXPECT_NE(error->find(folder.Path().string()), std::string::npos) << *error;
    }
}

TEST_F(Compiler, NewKindsPlugIn)
{
    // The kind has to be registered before Compile reads a manifest using it. Its args are the
    // words after the kind name, here "ab" and "c", giving "abab" and then "cc".
    content::RegisterKind("twice", [](const content::SKindInput& in) {
        Bytes out;
        for (const std::string& word : in.args) {
            out.insert(out.end(), word.begin(), word.end());
            out.insert(out.end(), word.begin(), word.end());
        }
        return out;
    });
    EXPECT_TRUE(content::IsKnownKind("twice"));
    Compile("module 3\nXYZ 4 twice ab c\n");
    CResMgr reader;
    ASSERT_EQ(reader.Open((folder / "out" / "Zaravi3.res").c_str()), 1);
    EXPECT_EQ(Read(reader, "XYZ", 3004), (Bytes{'a', 'b', 'a', 'b', 'c', 'c'}));
}

} // namespace
