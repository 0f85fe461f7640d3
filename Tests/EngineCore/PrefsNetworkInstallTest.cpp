// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include <filesystem>
#include <string>
#include <vector>

#include "Engine/Core/CNetworkInstall.h"
#include "Platform/Clock.h"
#include "Platform/MessageBox.h"
#include "Platform/Paths.h"
#include "Support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Checks the local cache of module files that a network installation copies from its server
// folder. The fixture plays the server with a folder of small text files, and replaces the clock
// and the message box so that pauses cost no time and messages are collected for comparison. Each
// test drives Download, then looks at the cache folder and the collected texts. Configure has to
// come first, as it supplies the folders, the file name stem and the home module.
class NetworkInstall : public ::testing::Test {
protected:
    NetworkInstall() : mScopedClock(mClock)
    {
        mOldHandler = platform::SetMessageBoxHandler([this](const platform::MessageRequest& r) {
            mShown.push_back(r.text);
            return platform::MessageAnswer::Ok;
        });
        fs::create_directories(mSource);
        // Modules 3, 4, 7 and 9 are left out on purpose; tests rely on their absence or supply
        // them in a special form.
        for (int n : {0, 1, 2, 5})
            testsupport::WriteText(mSource / ("Zaravi" + std::to_string(n) + ".res"), "module " + std::to_string(n));
        mNet.Configure(mSource, mCache, "Zaravi", 1, "Lab");
    }
    // The handler captures this, so it has to be gone before the fixture and its mShown are.
    ~NetworkInstall() override { platform::SetMessageBoxHandler(mOldHandler); }

    std::string Local(int n) const { return testsupport::ReadText(mNet.LocalPath(n)); }

    testsupport::ScopedUserFolders mFolders;
    // Members are built in the order they are declared: the clock before the guard that refers to
    // it, and the user folders before the source and cache paths derived from them.
    platform::SteppedClock mClock{5000};
    platform::ScopedClock mScopedClock;
    platform::MessageBoxHandler mOldHandler;
    std::vector<std::string> mShown;
    fs::path mSource = mFolders.Root() / "server" / "Zaravi";
    fs::path mCache = CNetworkInstall::DefaultCacheFolder();
    CNetworkInstall mNet;
};

} // namespace

TEST_F(NetworkInstall, CopiesKeepModuleZeroTheHomeModuleAndOneOther)
{
    EXPECT_EQ(mCache, platform::DataFolder() / "netcache");
    ASSERT_TRUE(mNet.Download(0, false));
    ASSERT_TRUE(mNet.Download(1, true)); // the home module is never announced
    ASSERT_TRUE(mNet.Download(2, false));
    EXPECT_EQ(Local(0), "module 0");
    EXPECT_EQ(Local(2), "module 2");
    EXPECT_EQ(mNet.CopiedModule(), 2);
    struct stat st {};
    ASSERT_EQ(::stat(mNet.LocalPath(2).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Module 5 takes the one free place, so the copy of 2 goes; 0 and the home module 1 keep
    // theirs.
    ASSERT_TRUE(mNet.Download(5, false));
    EXPECT_FALSE(fs::exists(mNet.LocalPath(2)));
    EXPECT_TRUE(fs::exists(mNet.LocalPath(5)));
    EXPECT_TRUE(fs::exists(mNet.LocalPath(0)));
    EXPECT_TRUE(fs::exists(mNet.LocalPath(1)));

    // Going back copies module 2 again; the home module is not copied twice.
    testsupport::WriteText(mSource / "Zaravi1.res", "changed");
    ASSERT_TRUE(mNet.Download(2, false));
    ASSERT_TRUE(mNet.Download(1, false));
    EXPECT_EQ(Local(1), "module 1");
    EXPECT_FALSE(fs::exists(mNet.LocalPath(5)));
    EXPECT_TRUE(mShown.empty());

    // A module the application needs no copy of.
    EXPECT_TRUE(mNet.Download(7, false, true));
    EXPECT_FALSE(fs::exists(mNet.LocalPath(7)));
}

TEST_F(NetworkInstall, ExitDeletesOnlyWhatWasCopied)
{
    fs::create_directories(mCache);
    testsupport::WriteText(mCache / "notes.txt", "mine");
    // Placed by the test and not by Download, so mNet has no record of it as its own copy.
    testsupport::WriteText(mNet.LocalPath(5), "a file we did not copy");
    ASSERT_TRUE(mNet.Download(0, false));
    ASSERT_TRUE(mNet.Download(2, false));

    // Returns true although the file stays: having nothing of its own to delete is no failure.
    EXPECT_TRUE(mNet.DeleteLocal(5)); // not ours: left alone
    EXPECT_TRUE(fs::exists(mNet.LocalPath(5)));
    mNet.DeleteAll();
    EXPECT_FALSE(fs::exists(mNet.LocalPath(0)));
    EXPECT_FALSE(fs::exists(mNet.LocalPath(2)));
    EXPECT_TRUE(fs::exists(mNet.LocalPath(5)));
    EXPECT_TRUE(fs::exists(mCache / "notes.txt"));
    EXPECT_FALSE(mNet.HasCopy(0));
}

TEST_F(NetworkInstall, AnnouncedCopyTellsTheUserBeforeAndAfter)
{
    ASSERT_TRUE(mNet.Download(2, true));
    ASSERT_EQ(mShown.size(), 2u);
    EXPECT_EQ(mShown[0], "Resource file will now be downloaded.");
    // The stepped clock does not move during the copy, which makes the reported time exactly 0.
    EXPECT_EQ(mShown[1], "Resource file download completed successfully.\n\nDownload Time = 0 seconds");
}

TEST_F(NetworkInstall, FailuresAreToldAndNothingHalfCopiedIsLeft)
{
    // No such file on the server.
    EXPECT_FALSE(mNet.Download(3, false));
    ASSERT_EQ(mShown.size(), 1u);
    // rfind with position 0 can match just at the start, so the result 0 means the text begins
    // this way; the rest may vary.
    EXPECT_EQ(mShown[0].rfind("The resource file status could not be retrieved.\n", 0), 0u);
    EXPECT_NE(mShown[0].find("Zaravi3.res"), std::string::npos);
    EXPECT_FALSE(mNet.HasCopy(3));

    // Something that cannot be copied: three tries, a pause between them,
    // then the message; the cache holds no trace of it.
    fs::create_directories(mSource / "Zaravi4.res");
    mShown.clear();
    uint64_t before = mClock.Milliseconds();
    EXPECT_FALSE(mNet.Download(4, false));
    // Three tries have two pauses between them, which add up to 2000 ms on the test clock.
    EXPECT_EQ(mClock.Milliseconds() - before, 2000u);
    ASSERT_EQ(mShown.size(), 1u);
    EXPECT_EQ(mShown[0].rfind("The resource file download failed.", 0), 0u);
    // Counts every entry in the cache, so a leftover temporary file with a leading dot would be
    // noticed too.
    EXPECT_EQ(std::distance(fs::directory_iterator(mCache), fs::directory_iterator()), 0);

    // A failed copy is not taken for one: the next try copies again.
    fs::remove(mSource / "Zaravi4.res");
    testsupport::WriteText(mSource / "Zaravi4.res", "module 4");
    EXPECT_TRUE(mNet.Download(4, false));
    EXPECT_EQ(Local(4), "module 4");
}

TEST_F(NetworkInstall, ServerFileNamesMatchWithoutLetterCase)
{
    // Download builds the name Zaravi9.res; where the file system tells letter case apart, the
    // upper-case file has to be found by comparing names.
    testsupport::WriteText(mSource / "ZARAVI9.RES", "module 9");
    ASSERT_TRUE(mNet.Download(9, false));
    EXPECT_EQ(Local(9), "module 9");
}

TEST_F(NetworkInstall, CopiesAKilledRunLeftHalfMadeGoAtTheNextStart)
{
    fs::create_directories(mCache);
    // A half-made copy is named with a dot, the module file's name, ".zaravi-" and six characters.
    // The four files vary one condition at a time: age, module file or not, and the name stem.
    const fs::path half = mCache / ".Zaravi2.res.zaravi-aB3xQ9";   // our copy, cut short
    const fs::path fresh = mCache / ".Zaravi5.res.zaravi-Zz0011";  // may still be written
    const fs::path foreign = mCache / ".notes.txt.zaravi-aB3xQ9";  // not a module file of ours
    const fs::path other = mCache / ".Other2.res.zaravi-aB3xQ9";   // another program's name
    for (const fs::path& p : {half, fresh, foreign, other})
        testsupport::WriteText(p, "partial");
    // Access and modification time, both ten minutes back. They come from the system clock because
    // that is what stamps files; the fixture's stepped clock starts at 5000 ms and has no bearing
    // on them.
    const timespec old[2] = {{::time(nullptr) - 600, 0}, {::time(nullptr) - 600, 0}};
    for (const fs::path& p : {half, foreign, other})
        ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), old, 0), 0);

    CNetworkInstall next;
    // The sweep happens in Configure. The fixture's own object was configured before these files
    // existed, so a second one has to play the next start.
    next.Configure(mSource, mCache, "Zaravi", 1, "Lab");
    EXPECT_FALSE(fs::exists(half));
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_TRUE(fs::exists(foreign));
    EXPECT_TRUE(fs::exists(other));
    ASSERT_TRUE(next.Download(2, false));
    EXPECT_EQ(testsupport::ReadText(next.LocalPath(2)), "module 2");
}
