// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Clock.h"
#include "Platform/Files.h"
#include "Platform/Paths.h"
#include "Platform/Settings.h"
#include "Support/ScopedVariable.h"
#include "Support/TempFolder.h"

namespace {

using platform::IniFile;
using platform::Registry;
using testsupport::ReadText;
using testsupport::TempFolder;
using testsupport::WriteText;

// The defaults must come back from both forms of GetString and from GetInt even when no file
// exists, so a caller need not check for the file first.
TEST(IniFile, MissingFileSectionOrKeyGivesTheDefault)
{
    TempFolder dir;
    IniFile ini(dir / "absent.ini");
    EXPECT_EQ(ini.GetString("S", "k", "fallback"), "fallback");
    EXPECT_EQ(ini.GetInt("S", "k", 42), 42);
    char out[16];
    // The buffer form returns the number of characters stored without the terminator: "dflt" gives
    // 4, though five bytes of out are used.
    EXPECT_EQ(ini.GetString("S", "k", "dflt", out, sizeof out), 4u);
    EXPECT_STREQ(out, "dflt");
    EXPECT_FALSE(std::filesystem::exists(dir / "absent.ini")) << "reading never creates the file";
}

TEST(IniFile, NamesIgnoreCaseAndReadsRespectTheLengthLimit)
{
    TempFolder dir;
    // One file holds the awkward input together: CRLF line ends, blanks around the equals sign and
    // after a value, a quoted value whose inner blanks must survive, and a number followed by
    // letters.
    WriteText(dir / "BRIVEL.INI", "; a comment\r\n[Zaravi Lab]\r\nResource Path = /opt/lab/data \r\n"
                                  "Quoted=\"  spaced  \"\r\n[COMMON]\r\nAUTORESIZE=OFF\r\nCount=17abc\r\n");
    IniFile ini(dir / "BRIVEL.INI");
    EXPECT_EQ(ini.GetString("zaravi lab", "resource path", ""), "/opt/lab/data");
    EXPECT_EQ(ini.GetString("ZARAVI LAB", "Quoted", ""), "  spaced  ");
    EXPECT_EQ(ini.GetString("common", "autoresize", "ON"), "OFF");
    EXPECT_EQ(ini.GetInt("Common", "count", 0), 17);
    // The default is 5 so that the result 0 can only come from the text OFF; a key that was not
    // found would give 5.
    EXPECT_EQ(ini.GetInt("Common", "AUTORESIZE", 5), 0) << "a value that is not a number reads as 0";

    // Five bytes leave room for four characters and the terminator, so "/opt/lab/data" is cut to
    // "/opt" and the count is 4, not the full length.
    char small[5];
    EXPECT_EQ(ini.GetString("Zaravi Lab", "Resource Path", "", small, sizeof small), 4u);
    EXPECT_STREQ(small, "/opt");
    // With room for one byte only the terminator fits. The 'x' put there beforehand shows that the
    // call really writes it.
    char one[1] = {'x'};
    EXPECT_EQ(ini.GetString("Zaravi Lab", "Resource Path", "", one, 1), 0u);
    EXPECT_EQ(one[0], '\0');

    // Both lists keep the order and the spelling of the file, even when the section is asked for
    // in another case.
    EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"Zaravi Lab", "COMMON"}));
    EXPECT_EQ(ini.Keys("common"), (std::vector<std::string>{"AUTORESIZE", "Count"}));
}

TEST(IniFile, WritesReplaceAddAndDeleteKeepingTheRest)
{
    TempFolder dir;
    WriteText(dir / "u.ini", "; keep me\n[User List]\nAnna=anna\nBen=ben\n[Other]\nx=1\n");
    IniFile ini(dir / "u.ini");
    // Names in another case must hit the existing entry. If they did not, a second section would
    // be added and the old value anna could still be found.
    ASSERT_TRUE(ini.WriteString("user list", "ANNA", "anna2"));
    ASSERT_TRUE(ini.WriteString("User List", "Cleo", "cleo"));
    ASSERT_TRUE(ini.WriteString("New", "k", "v"));
    // A null value deletes the key. The check below goes through Lookup because GetString with an
    // empty default could not tell a deleted key from an empty value.
    ASSERT_TRUE(ini.WriteString("Other", "x", nullptr));
    EXPECT_EQ(ini.GetString("User List", "Anna", ""), "anna2");
    EXPECT_EQ(ini.GetString("User List", "Cleo", ""), "cleo");
    EXPECT_EQ(ini.GetString("new", "K", ""), "v");
    EXPECT_FALSE(ini.Lookup("Other", "x"));
    std::string text = ReadText(dir / "u.ini");
    EXPECT_NE(text.find("; keep me"), std::string::npos);
    // find returns npos, the largest size_t, when nothing matches, so a missing Cleo line fails
    // this comparison as well.
    EXPECT_LT(text.find("Cleo=cleo"), text.find("[Other]")) << "a new key joins its own section";

    // A null key deletes the whole section: Ben goes though it was never named, while the section
    // New stays.
    ASSERT_TRUE(ini.WriteString("User List", nullptr, nullptr));
    EXPECT_FALSE(ini.Lookup("User List", "Ben"));
    EXPECT_EQ(ini.GetString("New", "k", ""), "v");

    // A value cannot smuggle a second line into the file.
    ASSERT_TRUE(ini.WriteString("New", "k", "a\nEvil=1"));
    EXPECT_FALSE(ini.Lookup("New", "Evil"));
}

TEST(IniFile, WriteIsAtomicAndCreatesTheFolder)
{
    TempFolder dir;
    IniFile ini(dir / "sub" / "fresh.ini");
    ASSERT_TRUE(ini.WriteString("A", "b", "c"));
    EXPECT_EQ(ini.GetString("a", "B", ""), "c");
    // Nothing but the file itself is left in the folder: the temporary copy
    // was renamed into place.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir / "sub")) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST(Files, AtomicWriteKeepsReadOnlyFilesAndReplacesLinksNotTargets)
{
    TempFolder dir;
    auto path = dir / "prefs.bin";
    ASSERT_EQ(platform::WriteFileAtomically(path, "abc", 3, 0600), platform::WriteResult::Ok);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    if (::geteuid() != 0) { // root may write anything
        ::chmod(path.c_str(), 0400);
        // Renaming over a file needs write permission on the folder, not on the file, so mode 0400
        // alone would not stop a replacement. The function has to notice the mode and report
        // ReadOnly itself.
        EXPECT_EQ(platform::WriteFileAtomically(path, "xyz", 3), platform::WriteResult::ReadOnly);
        EXPECT_EQ(ReadText(path), "abc");
        ::chmod(path.c_str(), 0600);
    }

    // A link planted where the file goes is replaced; its target is untouched.
    auto target = dir / "elsewhere.txt";
    WriteText(target, "precious");
    auto link = dir / "linked.bin";
    std::filesystem::create_symlink(target, link);
    ASSERT_EQ(platform::WriteFileAtomically(link, "new", 3), platform::WriteResult::Ok);
    EXPECT_EQ(ReadText(target), "precious");
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadText(link), "new");

    // Missing parent folders are an error here, whereas IniFile::WriteString creates the folder it
    // needs.
    EXPECT_EQ(platform::WriteFileAtomically(dir / "no" / "such" / "dir.bin", "x", 1), platform::WriteResult::Failed);
}

TEST(Files, CopyReplacesInOneStepAndTellsWhyItFailed)
{
    TempFolder dir;
    // Larger than one read, so the copy runs through its loop more than once.
    std::string big(200000, '\0');
    // The pattern repeats every 23 bytes, which divides no power of two, so a block of such a size
    // copied to the wrong place would not match the original.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>('a' + i % 23);
    WriteText(dir / "module.res", big);
    WriteText(dir / "copy.res", "old");
    ASSERT_EQ(platform::CopyFileAtomically(dir / "module.res", dir / "copy.res"), 0);
    EXPECT_EQ(ReadText(dir / "copy.res"), big);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "copy.res").c_str(), &st), 0);
    // The call takes no mode; the copy ends up readable and writable by its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // This folder also counts among the three entries expected at the end, beside module.res and
    // copy.res.
    std::filesystem::create_directory(dir / "folder.res");
    EXPECT_EQ(platform::CopyFileAtomically(dir / "folder.res", dir / "copy.res"), EINVAL);
    // The result is an errno code, and ENOENT stands for a missing source as well as a missing
    // destination folder, as the next two calls show.
    EXPECT_EQ(platform::CopyFileAtomically(dir / "none.res", dir / "copy.res"), ENOENT);
    EXPECT_EQ(platform::CopyFileAtomically(dir / "module.res", dir / "no" / "copy.res"), ENOENT);
    EXPECT_EQ(ReadText(dir / "copy.res"), big) << "a failed copy leaves the old file";
    // Nothing half-written is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 3);
}

TEST(Files, ReadsNeverBlockOnAPipeAndStopAtTheirLimit)
{
    TempFolder dir;
    auto fifo = dir / "BRIVEL.INI";
    // Opening a pipe for reading normally waits for a writer. None ever comes here, so an ordinary
    // open would hang the test rather than fail it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A pipe where a settings file should be reads as a missing file.
    EXPECT_EQ(IniFile(fifo).GetString("A", "b", "fallback"), "fallback");
    EXPECT_FALSE(platform::ReadFileStart(fifo, 10));
    EXPECT_FALSE(platform::ReadFileStart(dir.Path(), 10)) << "a folder is not a file";

    WriteText(dir / "data.bin", "0123456789");
    auto start = platform::ReadFileStart(dir / "data.bin", 4);
    ASSERT_TRUE(start);
    EXPECT_EQ(std::string(start->begin(), start->end()), "0123");
    auto all = platform::ReadFileStart(dir / "data.bin", 100);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 10u) << "a short file gives what it has";
    // ReadFileStart cuts at its limit, but ReadWholeFile gives nothing when the file is larger.
    // The limit is inclusive: ten bytes fail with 9 and pass with 10.
    EXPECT_FALSE(platform::ReadWholeFile(dir / "data.bin", 9)) << "larger than allowed";
    EXPECT_EQ(platform::ReadWholeFile(dir / "data.bin", 10)->size(), 10u);
}

TEST(Registry, ValuesUnderKeyPaths)
{
    TempFolder dir;
    Registry reg(dir / "registry.ini");
    const std::string key = "Software\\Brivel\\Zaravi\\1.0";
    EXPECT_FALSE(reg.GetString(key, "Resource Path"));
    EXPECT_FALSE(reg.KeyExists(key));
    // The backslash in the value must come back unchanged, neither taken as an escape nor as a key
    // separator.
    ASSERT_TRUE(reg.SetString(key, "Resource Path", "C:\\data"));
    ASSERT_TRUE(reg.SetDword("Software\\Brivel", "Count", 7));
    EXPECT_EQ(reg.GetString("software\\brivel\\zaravi\\1.0", "resource path").value_or(""), "C:\\data");
    EXPECT_EQ(reg.GetDword("Software\\Brivel", "count").value_or(0), 7u);
    EXPECT_TRUE(reg.KeyExists("SOFTWARE\\BRIVEL"));
    ASSERT_TRUE(reg.DeleteValue(key, "Resource Path"));
    EXPECT_FALSE(reg.GetString(key, "Resource Path"));
}

TEST(Paths, FoldersFollowXdgAndNamesIgnoreCase)
{
    testsupport::ScopedUserFolders users;
    EXPECT_EQ(platform::ConfigFolder(), users.Root() / "config" / "zaravi");
    EXPECT_EQ(platform::DataFolder(), users.Root() / "data" / "zaravi");
    // The program's own subfolder is added to the config and data folders but not to the runtime
    // folder.
    EXPECT_EQ(platform::RuntimeFolder(), users.Root() / "run");
    EXPECT_EQ(Registry::User().Path(), users.Root() / "config" / "zaravi" / "registry.ini");

    TempFolder dir;
    std::filesystem::create_directories(dir / "Data" / "Sub");
    WriteText(dir / "Data" / "Sub" / "Lab1.RES", "x");
    // The path mixes both separators and the wrong case; the result carries the spelling found on
    // disk.
    auto found = platform::FindFileNoCase(dir.Path(), "data\\SUB/lab1.res");
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, dir / "Data" / "Sub" / "Lab1.RES");
    EXPECT_FALSE(platform::FindFileNoCase(dir.Path(), "data/sub/lab2.res"));
    // The last part does not exist yet, so it keeps the caller's spelling while data becomes Data.
    // FindFileNoCase gives nothing for a missing file, so this is the call for a file about to be
    // created.
    EXPECT_EQ(platform::ResolveNoCase(dir.Path(), "data/new.ini"), dir / "Data" / "new.ini");
    EXPECT_TRUE(platform::EqualsNoCase("BRIVEL.INI", "Brivel.ini"));
    EXPECT_FALSE(platform::EqualsNoCase("BRIVEL.INI", "Brivel.in"));
}

using testsupport::ScopedVariable;

// No home and a temporary folder that is not there: the folders fall back to
// /tmp instead of ending the program with an exception.
TEST(Paths, NoHomeAndAMissingTemporaryFolderStillGiveFolders)
{
    ScopedVariable home("HOME", nullptr);
    ScopedVariable config("XDG_CONFIG_HOME", nullptr);
    ScopedVariable data("XDG_DATA_HOME", nullptr);
    // std::filesystem::temp_directory_path throws when TMPDIR names no existing folder, which is
    // the case set up here.
    ScopedVariable tmp("TMPDIR", "/nonexistent/zaravi-test");
    EXPECT_EQ(platform::ConfigFolder(), std::filesystem::path("/tmp/.config/zaravi"));
    EXPECT_EQ(platform::DataFolder(), std::filesystem::path("/tmp/.local/share/zaravi"));
}

// The build folder keeps its data folder beside the program; an install keeps
// the program in bin/ and the data in share/zaravi/ below the same prefix.
TEST(Paths, TheModuleFilesAreFoundFromTheProgramsOwnPlace)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::vector<const char*> folders; // made below the temporary folder
        const char* programFolder;
        const char* expected;
    } cases[] = {
        {"the build folder", {"build/data"}, "build", "build/data"},
        {"an install", {"usr/bin", "usr/share/zaravi"}, "usr/bin", "usr/share/zaravi"},
        {"an install below any prefix", {"opt/lab/bin", "opt/lab/share/zaravi"}, "opt/lab/bin", "opt/lab/share/zaravi"},
        {"a data folder beside the program wins", {"p/bin/data", "p/share/zaravi"}, "p/bin", "p/bin/data"},
        {"neither: the install's folder, to say what is missing", {"q/bin"}, "q/bin", "q/share/zaravi"},
        {"neither, beside a built program: its data folder", {"q/build"}, "q/build", "q/build/data"},
        {"a file is not a folder", {"r/bin"}, "r/bin", "r/share/zaravi"},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        for (const char* folder : c.folders)
            fs::create_directories(dir / folder);
        // The table can only make folders, so the plain file is set up here. The case is picked
        // out by its text, which must stay the same in both places.
        if (std::string(c.what) == "a file is not a folder") {
            fs::create_directories(dir / "r/share");
            WriteText(dir / "r/share/zaravi", "not a folder");
        }
        // In these cases data beside the program wins over share/zaravi. With neither present, the
        // program folder decides: q/bin gives q/share/zaravi, but q/build gives q/build/data.
        EXPECT_EQ(platform::InstalledResourceFolder(dir / c.programFolder), dir / c.expected) << c.what;
    }
}

TEST(Clock, SteppedClockAndTheWrapping32BitView)
{
    // The start lies 16 below 2^32, so advancing by 32 passes the limit by 16: 0x100000010 in 64
    // bits, 0x10 in the low 32.
    platform::SteppedClock clock(0xFFFFFFF0ull);
    // Declared after clock and so destroyed before it, which keeps the installed clock from
    // outliving its object.
    platform::ScopedClock use(clock);
    EXPECT_TRUE(platform::IsClockInstalled());
    EXPECT_EQ(platform::TimeGetTime(), 0xFFFFFFF0u);
    clock.Advance(0x20);
    EXPECT_EQ(platform::NowMilliseconds(), 0x100000010ull) << "64 bits inside";
    EXPECT_EQ(platform::TimeGetTime(), 0x10u) << "the 32-bit view wraps";
    uint32_t before = platform::TimeGetTime();
    platform::SleepMilliseconds(500);
    // Unsigned subtraction gives the right span even across the wrap: 0x10 - 0xFFFFFFF0 is 0x20.
    EXPECT_EQ(platform::TimeGetTime() - before, 500u) << "sleeping on a stepped clock advances it";
}

TEST(Clock, SystemClockIsMonotonic)
{
    // This fails if an earlier test left its clock installed; the measurement below needs the real
    // one.
    EXPECT_FALSE(platform::IsClockInstalled());
    uint64_t a = platform::NowMilliseconds();
    platform::SleepMilliseconds(2);
    uint64_t b = platform::NowMilliseconds();
    // Only 1 ms is required after a sleep of 2, which leaves slack for rounding yet still shows
    // that time moves on.
    EXPECT_GE(b, a + 1);
}

} // namespace
