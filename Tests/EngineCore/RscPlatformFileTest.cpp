// SPDX-License-Identifier: GPL-3.0-or-later
// The platform's random-access file under the containers: the causes it
// reports, whole-file replacement, and what is not a regular file.
#include "Platform/BinaryFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "Engine/Core/CRscFile.h"
#include "Support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using platform::BinaryFile;

// Several errno values share one cause: EACCES and EROFS both mean access denied, and ENOSPC,
// EDQUOT and EFBIG all mean a full disk. EPIPE has no cause of its own and ends as kFileGeneric.
TEST(RscPlatformFile, SystemErrorsBecomeFileCauses)
{
    const std::pair<int, int> cases[] = {
        {0, platform::kFileOk},
        {ENOENT, platform::kFileNotFound},
        {ENOTDIR, platform::kFileBadPath},
        {EMFILE, platform::kFileTooManyOpen},
        {EACCES, platform::kFileAccessDenied},
        {EROFS, platform::kFileAccessDenied},
        {EISDIR, platform::kFileInvalid},
        {EIO, platform::kFileHardIo},
        {EWOULDBLOCK, platform::kFileSharingViolation},
        {ENOSPC, platform::kFileDiskFull},
        {EDQUOT, platform::kFileDiskFull},
        {EFBIG, platform::kFileDiskFull},
        {EPIPE, platform::kFileGeneric},
    };
    for (const auto& [error, cause] : cases)
        EXPECT_EQ(platform::FileCauseOfErrno(error), cause) << error;
}

TEST(RscPlatformFile, ReplaceSwapsTheWholeFileAndKeepsItsPermissions)
{
    testsupport::TempFolder folder;
    // Twelve bytes here against three in the replacement: a write over the old file in place would
    // leave "new contents", so reading back just "new" shows that no old tail survives.
    testsupport::WriteText(folder / "a.bin", "old contents");
    ::chmod((folder / "a.bin").c_str(), 0640);
    BinaryFile file;
    ASSERT_EQ(file.Open(folder / "a.bin", BinaryFile::Access::ReadWrite, false, true), 0);
    EXPECT_FALSE(file.WasCreated());
    // The fill callback writes into the target it is handed, and its return value decides the
    // outcome: 0 puts the new contents in place, any other cause abandons them.
    ASSERT_EQ(file.Replace([](BinaryFile& target) { return target.WriteAt(0, "new", 3); }), 0);
    EXPECT_EQ(testsupport::ReadText(folder / "a.bin"), "new");
    // 0640 is read and write for the owner and read for the group. The mode has to be carried over
    // to the new contents, or the file would end with whatever a fresh file gets.
    EXPECT_EQ(fs::status(folder / "a.bin").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The object now reads the new file.
    char buffer[8] = {};
    size_t got = 0;
    // Asking for eight bytes of a three-byte file is no error: the call returns 0 and the count
    // tells how much arrived.
    ASSERT_EQ(file.ReadAt(0, buffer, sizeof buffer, &got), 0);
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(std::string(buffer, got), "new");
    int64_t length = 0;
    ASSERT_EQ(file.Length(&length), 0);
    EXPECT_EQ(length, 3);

    // A failing fill leaves the file and the object as they were, and nothing beside them.
    EXPECT_EQ(file.Replace([](BinaryFile& target) {
        // Seven bytes go into the target before the failure is reported, so the check covers a
        // fill that stops halfway. Replace hands the callback's cause back unchanged.
        target.WriteAt(0, "partial", 7);
        return static_cast<int>(platform::kFileDiskFull);
    }), platform::kFileDiskFull);
    EXPECT_EQ(testsupport::ReadText(folder / "a.bin"), "new");
    int entries = 0;
    // Counting the folder's entries catches a leftover work file: a.bin alone gives 1.
    for ([[maybe_unused]] const auto& item : fs::directory_iterator(folder.Path()))
        ++entries;
    EXPECT_EQ(entries, 1);

    BinaryFile reader;
    ASSERT_EQ(reader.Open(folder / "a.bin", BinaryFile::Access::Read, false, false), 0);
    EXPECT_FALSE(reader.IsWritable());
    // The callback would succeed, so the refusal comes from the object having been opened with
    // Read access.
    EXPECT_EQ(reader.Replace([](BinaryFile&) { return 0; }), platform::kFileAccessDenied);
}

TEST(RscPlatformFile, ASymbolicLinkIsReplacedNotFollowed)
{
    testsupport::TempFolder folder;
    testsupport::WriteText(folder / "elsewhere.bin", "keep me");
    fs::create_symlink(folder / "elsewhere.bin", folder / "link.bin");
    BinaryFile file;
    ASSERT_EQ(file.Open(folder / "link.bin", BinaryFile::Access::ReadWrite, false, false), 0);
    // Opening goes through the link, but the replacement takes the link's own name: link.bin
    // becomes a regular file and the file it pointed to keeps its text.
    ASSERT_EQ(file.Replace([](BinaryFile& target) { return target.WriteAt(0, "mine", 4); }), 0);
    EXPECT_EQ(testsupport::ReadText(folder / "elsewhere.bin"), "keep me");
    EXPECT_FALSE(fs::is_symlink(folder / "link.bin"));
    EXPECT_EQ(testsupport::ReadText(folder / "link.bin"), "mine");
}

TEST(RscPlatformFile, OnlyRegularFilesOpenAndNothingBlocks)
{
    testsupport::TempFolder folder;
    // A plain blocking open of a pipe for reading waits until a writer appears. No writer exists
    // here, so an Open that waited would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((folder / "pipe.rsc").c_str(), 0600), 0);
    fs::create_directory(folder / "dir.rsc");
    BinaryFile file;
    EXPECT_EQ(file.Open(folder / "pipe.rsc", BinaryFile::Access::Read, false, false), platform::kFileInvalid);
    EXPECT_EQ(file.Open(folder / "pipe.rsc", BinaryFile::Access::ReadWrite, true, true), platform::kFileInvalid);
    // The cause for a directory is left open here; the test requires just that the open fails.
    EXPECT_NE(file.Open(folder / "dir.rsc", BinaryFile::Access::Read, false, false), 0);
    EXPECT_EQ(file.Open(folder / "none" / "x.rsc", BinaryFile::Access::ReadWrite, true, true),
              platform::kFileNotFound);
    // Failed opens leave the object closed, and writing through a closed object reports
    // kFileInvalid.
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.WriteAt(0, "x", 1), platform::kFileInvalid);
}

TEST(RscPlatformFile, AContainerMarkedReadOnlyIsNeverWritten)
{
    testsupport::ScopedUserFolders folders;
    const fs::path path = folders.Root() / "data" / "zaravi" / "locked.rsc";
    {
        CRscFile rsc;
        ASSERT_EQ(rsc.Open(2000, "locked.rsc", CRscFile::kUserFolder, 0), 0);
        ASSERT_EQ(rsc.AddResourceData("abc", 3, MakeResTag("text"), 1), 0);
    }
    // The first container has gone out of scope by now, so these bytes are the baseline that the
    // closing comparison uses.
    const std::string before = testsupport::ReadText(path);
    ::chmod(path.c_str(), 0444);
    CRscFile rsc;
    const int16_t result = rsc.Open(2000, "locked.rsc", CRscFile::kUserFolder, 0);
    // Permission bits do not stop root from opening a file for writing, so the expected result
    // depends on who runs the test.
    if (::geteuid() == 0) {
        // The administrator may open it for writing; the mark is still respected.
        ASSERT_EQ(result, 0);
        EXPECT_FALSE(rsc.IsWritable());
        EXPECT_EQ(rsc.AddResourceData("d", 1, MakeResTag("text"), 2), rsc::kNotWritable);
    } else {
        EXPECT_EQ(result, platform::kFileAccessDenied);
    }
    // Closing before the comparison brings anything written at close into the check as well.
    rsc.Close();
    EXPECT_EQ(testsupport::ReadText(path), before);
    ::chmod(path.c_str(), 0644);
}

} // namespace
