// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "Engine/Core/FileHelpers.h"
#include "Support/TempFolder.h"

namespace fs = std::filesystem;

// Checks the folder helpers on a real temporary tree: a nested path is created, probed and created
// again, then paths that cannot become folders are tried.
TEST(PrefsFileHelpers, MakePathCreatesEveryMissingFolder)
{
    testsupport::TempFolder temp;
    std::string deep = (temp / "a" / "b" / "c").string() + "/";
    EXPECT_FALSE(DirectoryExists(deep));
    ASSERT_TRUE(MakePath(deep));
    EXPECT_TRUE(DirectoryExists(deep));
    EXPECT_TRUE(fs::is_directory(temp / "a" / "b" / "c"));
    struct stat st {};
    ASSERT_EQ(::stat((temp / "a").c_str(), &st), 0);
    // The mask strips the file type bits from st_mode; what remains must give access to the owner
    // alone, even for an intermediate folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(MakePath(deep)); // already there

    // A file in the way, or no separator at all.
    testsupport::WriteText(temp / "file", "x");
    EXPECT_FALSE(MakePath((temp / "file" / "sub").string()));
    EXPECT_FALSE(MakeDirectory((temp / "file").string()));
    EXPECT_FALSE(MakePath("relative"));
    EXPECT_FALSE(MakePath(""));

    EXPECT_TRUE(FileExists((temp / "file").string()));
    // FileExists answers for any existing entry, folders included, whereas DirectoryExists turns a
    // plain file down.
    EXPECT_TRUE(FileExists(deep));
    EXPECT_FALSE(DirectoryExists((temp / "file").string()));
    EXPECT_FALSE(FileExists((temp / "none").string()));
    EXPECT_FALSE(FileExists(""));
}
