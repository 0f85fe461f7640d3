// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Engine/Core/CUserPrefs.h"
#include "Engine/Core/Launcher.h"
#include "Engine/Core/PrefsHost.h"
#include "Platform/Paths.h"
#include "Platform/Settings.h"
#include "Platform/Trace.h"
#include "Support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Checks how the program learns which pupil a launcher started it for, and where that pupil's
// folder lies. Two sources are covered: the network launcher, read from registry values and a
// Students.ini, and the local launcher, read from a binary swap file and the lists in its own
// folders. The tests build these files byte by byte in a temporary tree and point the host slots
// at them. The slots decide whether a source is consulted, so a test sets them before it expects
// an answer.
constexpr const char* kLauncherKey = "Software\\Brivel\\Network Launcher";

void WriteBytes(const fs::path& p, const std::vector<uint8_t>& b)
{
    testsupport::WriteText(p, std::string(b.begin(), b.end()));
}

// Builds the 34-byte child record: first name at 0, last name at 16, number at 32 with the low
// byte first, so 12 becomes 0C 00. The zero fill ends both names, which therefore have to stay
// below 16 characters.
std::vector<uint8_t> KidRecord(const char* first, const char* last, int16_t number)
{
    std::vector<uint8_t> r(34, 0);
    std::memcpy(r.data(), first, std::strlen(first));
    std::memcpy(r.data() + 16, last, std::strlen(last));
    r[32] = static_cast<uint8_t>(number);
    r[33] = static_cast<uint8_t>(number >> 8);
    return r;
}

class Launchers : public ::testing::Test {
protected:
    testsupport::ScopedUserFolders mFolders;
    // Starts each test with empty slots, which the test then fills through GetPrefsHost(). Several
    // of those lambdas capture locals of the test body by reference, so they must not be called
    // once the body has returned.
    ScopedPrefsHost mHost{PrefsHost{}};
};

} // namespace

TEST_F(Launchers, ProgramReportsNoLauncherWhateverExists)
{
    // A fresh swap file is there, but the application answers 0 to every slot.
    fs::path swap = mFolders.Root() / "TOTPAD.SWP";
    WriteBytes(swap, std::vector<uint8_t>(2281, 0));
    GetPrefsHost().launcherSwapFile = [&] { return swap.string(); };
    platform::Registry::User().SetString(kLauncherKey, "User Name", "Anna");
    platform::Registry::User().SetString(kLauncherKey, "Prefs Directory", "/srv/pupils/Anna/");

    EXPECT_FALSE(IsAppLaunched(7));
    EXPECT_FALSE(TotPadAvailable());
    EXPECT_FALSE(TPTotPadActive());
    EXPECT_FALSE(IsTPActiveAPI());
    EXPECT_FALSE(IsNetLaunchedAPI());
    char name[64] = "untouched", folder[64] = "untouched";
    EXPECT_EQ(CurrentLaunchedKidAndPath(name, sizeof name, folder, sizeof folder), 0);
    // A 0 answer leaves the caller's buffers as they were.
    EXPECT_STREQ(name, "untouched");
    EXPECT_EQ(GetStudentCount(), 0);
    SStudentRecord records[2];
    EXPECT_EQ(GetStudentList(records, 2), 0);
    EXPECT_EQ(GetStudentFolder(1, folder, sizeof folder), 0);
    char path[256];
    EXPECT_EQ(FindLauncherSwapFile(path, sizeof path), 0);
}

TEST_F(Launchers, LaunchTestsFollowTheSlots)
{
    bool local = false, network = false;
    // The slots read the two variables by reference, so assigning them in the loop changes the
    // answer without setting the slots again.
    GetPrefsHost().isLauncherLaunched = [&] { return local; };
    GetPrefsHost().isNetLaunched = [&] { return network; };
    // Bit 1 of the flags asks about the local launcher and bit 2 about the network one; either
    // match is enough. Flags 0 ask about neither, so the answer is false even with both running,
    // while 7 with only the network launcher running is true.
    struct Case {
        bool local, network;
        int flags;
        bool launched;
    } cases[] = {{true, false, 1, true},  {true, false, 2, false}, {false, true, 2, true}, {false, true, 1, false},
                 {true, true, 0, false},  {false, false, 7, false}, {false, true, 7, true}};
    for (const Case& c : cases) {
        local = c.local;
        network = c.network;
        EXPECT_EQ(IsAppLaunched(c.flags), c.launched) << c.local << c.network << c.flags;
    }
}

TEST_F(Launchers, NetworkLauncherUserAndStudents)
{
    GetPrefsHost().isNetLaunched = [] { return true; };
    char name[8], folder[256];
    // The slot alone is not enough: the registry values are still absent here.
    EXPECT_EQ(GetNetworkLauncherUser(name, sizeof name, folder, sizeof folder), 0);

    fs::path pupils = mFolders.Root() / "pupils";
    fs::create_directories(pupils);
    platform::Registry::User().SetString(kLauncherKey, "User Name", "Christopher");
    platform::Registry::User().SetString(kLauncherKey, "Prefs Directory", (pupils / "Pupil002").string());
    EXPECT_EQ(GetNetworkLauncherUser(name, sizeof name, folder, sizeof folder), 1);
    // Eight bytes hold seven characters and the ending zero, so "Christopher" is cut and the call
    // still succeeds.
    EXPECT_STREQ(name, "Christo");
    EXPECT_EQ(std::string(folder), (pupils / "Pupil002").string());
    EXPECT_EQ(CurrentLaunchedKidAndPath(name, sizeof name, folder, sizeof folder), 1);
    // The name can be left out with a null buffer of size 0.
    EXPECT_EQ(GetNetworkLauncherUser(nullptr, 0, folder, sizeof folder), 1);

    // The launched user's folder is then the preference folder.
    CUserPrefs prefs;
    GetPrefsHost().isNetworkInstall = [] { return true; };
    // The registry value has no closing slash; PrefsFolder adds one.
    EXPECT_EQ(prefs.PrefsFolder(), (pupils / "Pupil002").string() + "/");
    EXPECT_TRUE(fs::is_directory(pupils / "Pupil002"));

    // The list lies beside the pupils' own folders, one level above the launched user's directory.
    // Num is reported as it stands, 9, while the list yields the three entries with a name:
    // Pupil002 is empty and is passed over, and numbers keep their gaps (1, 3, 7).
    testsupport::WriteText(pupils / "Students.ini",
                           "[Students]\nNum=9\nPupil001=Anna\nPupil002=\nPupil003=" + std::string(40, 'L') +
                               "\nPupil007=Gus\n");
    EXPECT_EQ(GetStudentCount(), 9);
    // More asked for than there are entries: the list ends with them.
    SStudentRecord records[9];
    // The nonzero fill shows that the call itself ends each name: the 40-letter one must stop
    // after 31 characters.
    std::memset(records, 0x55, sizeof records);
    ASSERT_EQ(GetStudentList(records, 9), 3);
    EXPECT_STREQ(records[0].name, "Anna");
    EXPECT_EQ(records[0].number, 1);
    EXPECT_EQ(std::strlen(records[1].name), 31u);
    EXPECT_EQ(records[1].number, 3);
    EXPECT_STREQ(records[2].name, "Gus");
    EXPECT_EQ(records[2].number, 7);
    EXPECT_EQ(GetStudentList(records, 1), 1);

    ASSERT_EQ(GetStudentFolder(7, folder, sizeof folder), 1);
    EXPECT_EQ(std::string(folder), pupils.string() + "/Pupil007/");
    // Folder names carry three digits, as in Pupil007, and 1000 is refused.
    EXPECT_EQ(GetStudentFolder(1000, folder, sizeof folder), 0);
    // Unlike a name, a path that does not fit is a failure, since a shortened path would lead to
    // another folder.
    EXPECT_EQ(GetStudentFolder(7, folder, 8), 0);

    // An empty value counts as missing.
    platform::Registry::User().SetString(kLauncherKey, "User Name", "");
    EXPECT_EQ(GetNetworkLauncherUser(name, sizeof name, nullptr, 0), 0);
    EXPECT_EQ(GetNetworkLauncherUser(nullptr, 0, folder, sizeof folder), 1);
}

TEST_F(Launchers, NetworkInstallationWithoutALaunchedUserKeepsTheConfigFolder)
{
    // The isNetLaunched slot stays empty, so no launched user's folder can replace the default.
    GetPrefsHost().isNetworkInstall = [] { return true; };
    CUserPrefs prefs;
    EXPECT_EQ(prefs.PrefsFolder(), platform::ConfigFolder().string() + "/");
}

TEST_F(Launchers, LauncherShellFoldersByVersion)
{
    fs::path root = mFolders.Root() / "totpad";
    fs::create_directories(root);
    // The swap file as the tests lay it out: the launcher's folder from byte 0, a flag at 138, the
    // group at 170 and the child record at 2247. 2247 + 34 gives the full 2281 bytes.
    std::vector<uint8_t> swap(2281, 0);
    std::string folder = root.string();
    std::memcpy(swap.data(), folder.data(), folder.size());
    swap[170] = 3; // group 3
    auto kid = KidRecord("Anna", "Lee", 12);
    std::copy(kid.begin(), kid.end(), swap.begin() + 2247);
    fs::path swapFile = mFolders.Root() / "TOTPAD.SWP";
    WriteBytes(swapFile, swap);
    GetPrefsHost().launcherSwapFile = [&] { return swapFile.string(); };
    ASSERT_NE(GetLauncherFolder(), nullptr);

    // 256000 bytes: the older launcher, "ADULT" without the flag.
    fs::create_directories(root / "ADULT");
    WriteBytes(root / "TOTPAD.EXE", std::vector<uint8_t>(256000, 0));
    char name[64], path[512];
    ASSERT_EQ(GetLauncherKidAndPath(name, sizeof name, path, sizeof path), 1);
    EXPECT_STREQ(name, "Anna Lee");
    EXPECT_EQ(std::string(path), (root / "ADULT" / "ST12").string());
    // Nothing above created ST12, so asking for the path also makes the folder.
    EXPECT_TRUE(fs::is_directory(root / "ADULT" / "ST12"));

    // STUDENT.INF has a stride of 2142 bytes with the child record at the start of each entry. The
    // file is 4384 bytes long, which gives two entries; the 100 left over do not count as a third.
    std::vector<uint8_t> students(2142 * 2 + 100, 0);
    auto ben = KidRecord("Ben", "Ng", 4);
    std::copy(kid.begin(), kid.end(), students.begin());
    std::copy(ben.begin(), ben.end(), students.begin() + 2142);
    WriteBytes(root / "ADULT" / "STUDENT.INF", students);
    EXPECT_EQ(GetLauncherKidCount(), 2);
    SLauncherKid kids[3];
    ASSERT_EQ(GetLauncherKidNames(kids, 3), 2);
    EXPECT_EQ(kids[1].DisplayName(), "Ben Ng");
    EXPECT_EQ(kids[1].number, 4);
    // The array had room for three; the unused entry comes back cleared.
    EXPECT_EQ(kids[2].number, 0);
    ASSERT_EQ(GetLauncherKidFolder(kids[1], path, sizeof path), 1);
    // This call ends the path with a slash, while GetLauncherKidAndPath returns it without one.
    EXPECT_EQ(std::string(path), (root / "ADULT" / "ST4").string() + "/");

    // With the flag the older launcher numbers its adult folders too.
    swap[138] = 1;
    // The swap file is written again before each new expectation, because the functions take their
    // answers from the file and not from this vector.
    WriteBytes(swapFile, swap);
    fs::create_directories(root / "AD3");
    ASSERT_EQ(GetLauncherKidAndPath(name, sizeof name, path, sizeof path), 1);
    EXPECT_EQ(std::string(path), (root / "AD3" / "ST12").string());

    // 256001 bytes: the newer launcher, its own child list.
    swap[138] = 0;
    WriteBytes(swapFile, swap);
    WriteBytes(root / "TOTPAD.EXE", std::vector<uint8_t>(256001, 0));
    // The newer list opens with a two-byte count, low byte first, followed by the 34-byte records
    // without gaps: 2 + 2 * 34 = 70 bytes.
    std::vector<uint8_t> list = {2, 0};
    list.insert(list.end(), ben.begin(), ben.end());
    list.insert(list.end(), kid.begin(), kid.end());
    WriteBytes(root / "AD3" / "KIDNAMES.INF", list);
    ASSERT_EQ(GetLauncherKidAndPath(name, sizeof name, path, sizeof path), 1);
    EXPECT_EQ(std::string(path), (root / "AD3" / "TP12").string());
    EXPECT_EQ(GetLauncherKidCount(), 2);
    ASSERT_EQ(GetLauncherKidNames(kids, 1), 1);
    EXPECT_EQ(kids[0].DisplayName(), "Ben Ng");
    // A list shorter than its count is a failed read.
    list.resize(2 + 34 + 10);
    WriteBytes(root / "AD3" / "KIDNAMES.INF", list);
    EXPECT_EQ(GetLauncherKidNames(kids, 3), 0);

    // A child folder that cannot be made.
    testsupport::WriteText(root / "AD3" / "TP5", "a file");
    SLauncherKid five = kids[0];
    five.number = 5;
    EXPECT_EQ(GetLauncherKidFolder(five, path, sizeof path), 0);
}

TEST_F(Launchers, GroupZeroIsTheFirstAndMissingListsAreReported)
{
    fs::path root = mFolders.Root() / "totpad";
    fs::create_directories(root / "AD1");
    WriteBytes(root / "TOTPAD.EXE", std::vector<uint8_t>(256001, 0));
    std::vector<uint8_t> swap(2281, 0);
    // The folder ends with a slash here and without one in the test above; both forms have to give
    // the same paths.
    std::string folder = root.string() + "/";
    std::memcpy(swap.data(), folder.data(), folder.size());
    auto kid = KidRecord("Cleo", "Ray", 3);
    std::copy(kid.begin(), kid.end(), swap.begin() + 2247);
    fs::path swapFile = mFolders.Root() / "TOTPAD.SWP";
    WriteBytes(swapFile, swap);
    GetPrefsHost().launcherSwapFile = [&] { return swapFile.string(); };

    char name[64], path[512];
    ASSERT_EQ(GetLauncherKidAndPath(name, sizeof name, path, sizeof path), 1);
    // The group byte is 0 in the zero-filled swap file, and that leads to AD1 just as group 1
    // would be expected to.
    EXPECT_EQ(std::string(path), (root / "AD1" / "TP3").string());

    std::vector<std::string> traced;
    auto old = platform::SetTraceSink([&](const std::string& text) { traced.push_back(text); });
    // AD1 exists but holds no KIDNAMES.INF. The count reports this as -1, which keeps it apart
    // from an empty list, and the names call reports 0; each leaves one trace message.
    EXPECT_EQ(GetLauncherKidCount(), -1);
    SLauncherKid kids[2];
    kids[0].number = 9;
    EXPECT_EQ(GetLauncherKidNames(kids, 2), 0);
    EXPECT_EQ(kids[0].number, 0); // cleared all the same
    // The sink writes to a local vector, so the old one goes back before any ASSERT could leave
    // the test early.
    platform::SetTraceSink(old);
    ASSERT_EQ(traced.size(), 2u);
    EXPECT_EQ(traced[0], "Error reading number of kids in list\n");

    // A swap file too short to name the launcher's folders counts as none.
    WriteBytes(swapFile, std::vector<uint8_t>(100, 0));
    EXPECT_EQ(GetLauncherKidAndPath(name, sizeof name, path, sizeof path), 0);
    EXPECT_EQ(GetLauncherKidCount(), -1);
}
