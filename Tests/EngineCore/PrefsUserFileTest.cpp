// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "Engine/Core/CUserPrefs.h"
#include "Engine/Core/PrefsHost.h"
#include "Platform/Clock.h"
#include "Platform/MessageBox.h"
#include "Platform/Paths.h"
#include "Support/TempFolder.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// Checks how the 318-byte preference file is written and read back, mostly through a fixture that
// owns a folder set, an application block and a preferences object. The fixture installs a host
// that points the preference code at those members, so a test sets mPrefs or mBlock, calls a load
// or save, and compares members or raw bytes. In the file the record fills bytes 0 to 283 and the
// block bytes 284 to 317, and the two can be written separately. The closing tests cover meter
// levels and the choice of a user's folder.
void Put16(Bytes& b, size_t at, int16_t v)
{
    b[at] = static_cast<uint8_t>(v);
    // Going through uint16_t first keeps the shift well defined for negative values: -300 is
    // 0xFED4, stored as D4 FE.
    b[at + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}

void Put32(Bytes& b, size_t at, int32_t v)
{
    // Low byte first, so -2 becomes FE FF FF FF whatever the byte order of the machine running the
    // test.
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

Bytes ReadBytes(const fs::path& p)
{
    std::string s = testsupport::ReadText(p);
    return Bytes(s.begin(), s.end());
}

void WriteBytes(const fs::path& p, const Bytes& b)
{
    testsupport::WriteText(p, std::string(b.begin(), b.end()));
}

class UserPrefsFile : public ::testing::Test {
protected:
    UserPrefsFile() : mHost(MakeHost()) {}

    // The lambdas capture the fixture and read its members when called, so a test may change
    // mNetwork or mBlock after the host is installed. A copy of this host must not be used once
    // the fixture is gone.
    PrefsHost MakeHost()
    {
        PrefsHost host;
        host.appBlock = [this] { return &mBlock; };
        host.userPrefs = &mPrefs;
        host.isNetworkInstall = [this] { return mNetwork; };
        return host;
    }

    fs::path PrefsFile() const { return platform::ConfigFolder() / "Zaravi.PRF"; }

    // Declared first, so the folders are set up before the other members and outlive them.
    testsupport::ScopedUserFolders mFolders;
    AppPrefsBlock mBlock;
    CUserPrefs mPrefs;
    bool mNetwork = false;
    // Declared last because MakeHost hands out the address of mPrefs and captures the fixture; the
    // host is also taken down first, while those members still exist.
    ScopedPrefsHost mHost;
};

} // namespace

TEST_F(UserPrefsFile, FreshConfigLoadsTheDefaultsWithoutWritingAFile)
{
    // Block and record are both moved off their defaults, so the checks below show that Load reset
    // them and not merely that nobody had touched them.
    mBlock.meterA = 55;
    SUserPrefsRecord changed;
    changed.allowSaving = 0;
    mPrefs.CopyFrom(changed);

    // A missing file counts as success: the result is 1 and the defaults are in place.
    EXPECT_EQ(mPrefs.Load(), 1);

    EXPECT_EQ(mPrefs.Record(), SUserPrefsRecord());
    EXPECT_EQ(mPrefs.ScanRate(), 4);
    EXPECT_EQ(mPrefs.AllowPrinting(), 1);
    EXPECT_EQ(mPrefs.PrintMethod(), 0);
    EXPECT_EQ(mPrefs.WordOption(), 1);
    EXPECT_EQ(mBlock, AppPrefsBlock());
    EXPECT_EQ(mBlock.metersOn, 1);
    EXPECT_EQ(mBlock.meterA, 0);
    EXPECT_FALSE(fs::exists(PrefsFile()));
}

TEST_F(UserPrefsFile, SavedFileHasEveryFieldWhereTheLayoutPutsIt)
{
    // Nearly every field gets its own value, with negative and wide ones among them, so a field
    // stored at the wrong offset, in the wrong width or in another's place changes the bytes.
    SUserPrefsRecord r;
    r.unused0 = 0x01020304;
    r.unused4 = -2;
    r.allowPrinting = 0;
    r.homeExitButton = 7;
    r.moduleEntrySound = 0;
    r.middleButton = 9;
    r.scanningOn = 1;
    r.scanRate = -300;
    r.scanContinue = 0;
    r.allowRecording = 0x7fffffff;
    r.printMode = 2;
    r.optionWord = 0x1234;
    r.optionFlag = 0;
    r.allowSaving = 5;
    for (size_t i = 0; i < sizeof r.devMode; ++i)
        r.devMode[i] = static_cast<uint8_t>(i + 1);
    std::strcpy(r.driverName, "WINSPOOL");
    std::strcpy(r.deviceName, "Colour Printer");
    std::strcpy(r.port, "LPT1:");
    mPrefs.CopyFrom(r);
    mBlock.metersOn = 0;
    mBlock.mouseOverHelp = 0;
    mBlock.meterA = 11;
    mBlock.meterB = -22;
    mBlock.meterC = 33;
    mBlock.unused32 = 0x0506;

    ASSERT_EQ(mPrefs.Save(), 1);

    // Starting from zeros also fixes the gaps: the 16-bit values at 28 and 44 are followed by two
    // padding bytes each, which must be written as zero and not as leftover memory.
    Bytes expected(318, 0);
    Put32(expected, 0, 0x01020304);
    Put32(expected, 4, -2);
    Put32(expected, 8, 0);
    Put32(expected, 12, 7);
    Put32(expected, 16, 0);
    Put32(expected, 20, 9);
    Put32(expected, 24, 1);
    Put16(expected, 28, -300);
    Put32(expected, 32, 0);
    Put32(expected, 36, 0x7fffffff);
    Put32(expected, 40, 2);
    Put16(expected, 44, 0x1234);
    Put32(expected, 48, 0);
    Put32(expected, 52, 5);
    // The device data runs from 56 to 203, which puts the first printer text at 204. The literal
    // 148 pins the size here, while the loop that filled the field used sizeof.
    for (size_t i = 0; i < 148; ++i)
        expected[56 + i] = static_cast<uint8_t>(i + 1);
    // The texts are copied without their terminators, since the bytes behind them are already
    // zero. The next fields begin at 217 and 249.
    std::memcpy(&expected[204], "WINSPOOL", 8);
    std::memcpy(&expected[217], "Colour Printer", 14);
    std::memcpy(&expected[249], "LPT1:", 5);
    // Offsets in the block are given as 284 plus the place inside it. The test assigns no 1 to the
    // block, so the two ones come from values left at their defaults.
    Put16(expected, 284 + 0, 1);
    Put16(expected, 284 + 2, 1);
    Put16(expected, 284 + 4, 0);
    Put16(expected, 284 + 6, 0);
    Put16(expected, 284 + 18, 11);
    Put16(expected, 284 + 24, -22);
    Put16(expected, 284 + 30, 33);
    // The last value ends at 284 + 33 = 317, the final byte of the file.
    Put16(expected, 284 + 32, 0x0506);
    EXPECT_EQ(ReadBytes(PrefsFile()), expected);

    struct stat st {};
    ASSERT_EQ(::stat(PrefsFile().c_str(), &st), 0);
    // The mask drops the file type bits; what remains must be read and write for the owner and
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Nothing else is left in the folder (no temporary files).
    EXPECT_EQ(std::distance(fs::directory_iterator(platform::ConfigFolder()), fs::directory_iterator()), 1);

    // And it reads back as written.
    CUserPrefs other;
    AppPrefsBlock block;
    // A second pair of objects receives the file. Load fills the block that the host supplies, so
    // the host has to name the local one or the values would land in mBlock.
    PrefsHost host = MakeHost();
    host.appBlock = [&] { return &block; };
    host.userPrefs = &other;
    // Declared after the block and preferences it refers to, so it is taken down before them and
    // the fixture's host is back when the test ends.
    ScopedPrefsHost scoped(host);
    ASSERT_EQ(other.Load(), 1);
    EXPECT_EQ(other.Record(), r);
    EXPECT_EQ(block, mBlock);
}

TEST_F(UserPrefsFile, BlockWrittenIntoANewFolderGetsTheNewFileRecord)
{
    fs::path folder = mFolders.Root() / "data" / "Users" / "Anna";
    mBlock.meterB = 40;

    // A null block stands for the application's own, which is how the 40 in mBlock reaches the
    // file. The folder does not exist yet, so the write has to create it with its parents.
    ASSERT_EQ(mPrefs.WriteAppBlock(folder.string(), nullptr), 1);

    Bytes bytes = ReadBytes(folder / "Zaravi.PRF");
    ASSERT_EQ(bytes.size(), 318u);
    SUserPrefsRecord r;
    r.ReadFrom(bytes.data());
    SUserPrefsRecord expected;
    expected.SetNewFileDefaults();
    EXPECT_EQ(r, expected);
    // The record in a newly made file has scan rate 30, not the 4 a default record holds, so the
    // write must not simply store the record in memory.
    EXPECT_EQ(r.scanRate, 30);
    // Bytes 56 to 283 are the device data and the printer texts, all empty in a new file.
    for (size_t i = 56; i < 284; ++i)
        ASSERT_EQ(bytes[i], 0) << "printer byte " << i;
    AppPrefsBlock block;
    block.ReadFrom(bytes.data() + 284);
    EXPECT_EQ(block.meterB, 40);
}

TEST_F(UserPrefsFile, WritesReplaceOnlyTheirOwnPart)
{
    SUserPrefsRecord r;
    r.scanRate = 12;
    mPrefs.CopyFrom(r);
    mBlock.meterC = 70;
    ASSERT_EQ(mPrefs.Save(), 1);

    // The record alone: the block in the file stays.
    mBlock.meterC = 1;
    // Memory now holds scan rate 13 and meter C 1, while the file has 12 and 70. Writing the
    // record may carry over just the 13.
    r.scanRate = 13;
    mPrefs.CopyFrom(r);
    ASSERT_EQ(mPrefs.WriteRecord(), 1);
    Bytes bytes = ReadBytes(PrefsFile());
    ASSERT_EQ(bytes.size(), 318u);
    // One byte is enough here: it is the low half of a 16-bit value and the numbers used stay
    // below 256.
    EXPECT_EQ(bytes[28], 13);
    EXPECT_EQ(bytes[284 + 30], 70);

    // The block alone: the record in the file stays.
    r.scanRate = 14;
    // The reverse case: 14 in memory must not reach the file, whose record keeps 13 while meter C
    // changes from 70 to 1.
    mPrefs.CopyFrom(r);
    ASSERT_EQ(mPrefs.WriteAppBlock(), 1);
    bytes = ReadBytes(PrefsFile());
    EXPECT_EQ(bytes[28], 13);
    EXPECT_EQ(bytes[284 + 30], 1);
}

TEST_F(UserPrefsFile, BytesAfterTheBlockStayAndAFileTooLargeToReadWholeIsNotWritten)
{
    struct Writer {
        const char* what;
        int (*write)(CUserPrefs&);
        size_t changedAt; // the scan rate or meter C
    };
    // Lambdas without captures convert to plain function pointers, so both write calls go through
    // the same checks.
    const Writer writers[] = {
        {"record", [](CUserPrefs& p) { return p.WriteRecord(); }, 28},
        {"block", [](CUserPrefs& p) { return p.WriteAppBlock(); }, 284 + 30},
    };
    fs::create_directories(platform::ConfigFolder());
    for (const Writer& w : writers) {
        Bytes file(318, 0);
        // Forty distinct bytes, 0xA0 to 0xC7, follow the block, so a lost, moved or zeroed tail
        // shows in the comparison.
        for (size_t i = 0; i < 40; ++i)
            file.push_back(static_cast<uint8_t>(0xA0 + i));
        WriteBytes(PrefsFile(), file);
        // Scan rate and meter C both become 17, so the same expected value serves whichever part
        // the writer puts down.
        SUserPrefsRecord r;
        r.scanRate = 17;
        mPrefs.CopyFrom(r);
        mBlock.meterC = 17;

        ASSERT_EQ(w.write(mPrefs), 1) << w.what;
        Bytes after = ReadBytes(PrefsFile());
        ASSERT_EQ(after.size(), file.size()) << w.what;
        EXPECT_EQ(after[w.changedAt], 17) << w.what;
        EXPECT_EQ(Bytes(after.begin() + 318, after.end()), Bytes(file.begin() + 318, file.end())) << w.what;

        // Far larger than any preference file: it is not read whole, so it
        // is not replaced.
        Bytes large(2u << 20, 0x5A);
        WriteBytes(PrefsFile(), large);
        EXPECT_EQ(w.write(mPrefs), 0) << w.what;
        EXPECT_EQ(ReadBytes(PrefsFile()), large) << w.what;
    }
}

TEST_F(UserPrefsFile, ShortFilesReadWhatIsCompleteAndChangeNothingElse)
{
    // The record is complete at 284 bytes, and the 16 filler bytes after it are fewer than the
    // block's 34.
    fs::create_directories(platform::ConfigFolder());
    SUserPrefsRecord r;
    r.allowSaving = 0;
    r.scanRate = 9;
    Bytes bytes(SUserPrefsRecord::kSize);
    r.WriteTo(bytes.data());
    bytes.resize(300, 0xEE);
    WriteBytes(PrefsFile(), bytes);
    mBlock.meterA = 66;

    EXPECT_EQ(mPrefs.ReadRecord(), 1);
    EXPECT_EQ(mPrefs.Record(), r);
    EXPECT_EQ(mPrefs.ReadAppBlock(), 0);
    EXPECT_EQ(mBlock.meterA, 66);
    // Load reports failure when either part is incomplete, even though the record alone reads
    // well.
    EXPECT_EQ(mPrefs.Load(), 0);

    // A record cut short is not taken at all.
    bytes.resize(100);
    WriteBytes(PrefsFile(), bytes);
    SUserPrefsRecord before;
    // 77 marks the record in memory; a partial copy of the 100 bytes on disk would disturb it or a
    // field beside it.
    before.scanRate = 77;
    mPrefs.CopyFrom(before);
    EXPECT_EQ(mPrefs.ReadRecord(), 0);
    EXPECT_EQ(mPrefs.Record(), before);
}

TEST_F(UserPrefsFile, PrinterTextsEndInsideTheirFields)
{
    fs::create_directories(platform::ConfigFolder());
    // With 0xFF everywhere no text in the file has a terminator, so the reader must put one in the
    // last byte of each field. That leaves a length of one less than the field.
    Bytes bytes(318, 0xFF);
    WriteBytes(PrefsFile(), bytes);

    ASSERT_EQ(mPrefs.ReadRecord(), 1);
    const SUserPrefsRecord& r = mPrefs.Record();
    EXPECT_EQ(strnlen(r.driverName, sizeof r.driverName), sizeof r.driverName - 1);
    EXPECT_EQ(strnlen(r.deviceName, sizeof r.deviceName), sizeof r.deviceName - 1);
    EXPECT_EQ(strnlen(r.port, sizeof r.port), sizeof r.port - 1);
    // Numbers get no such treatment: four 0xFF bytes are taken as they stand, as -1.
    EXPECT_EQ(r.allowPrinting, -1);
}

TEST_F(UserPrefsFile, ReadOnlyFileIsRespected)
{
    mBlock.meterA = 20;
    ASSERT_EQ(mPrefs.Save(), 1);
    Bytes before = ReadBytes(PrefsFile());
    // Replacing a file by renaming another over it needs write permission on the folder, not on
    // the file. The read-only mode therefore has to be looked at explicitly for a save to stop
    // here, and for root as well, since this test does not skip root.
    ASSERT_EQ(::chmod(PrefsFile().c_str(), 0444), 0);

    SUserPrefsRecord r;
    r.allowPrinting = 0;
    mPrefs.CopyFrom(r);
    mBlock.meterA = 21;
    EXPECT_EQ(mPrefs.Save(), 0);
    EXPECT_EQ(mPrefs.WriteAppBlock(), 0);

    EXPECT_EQ(ReadBytes(PrefsFile()), before);
    struct stat st {};
    ASSERT_EQ(::stat(PrefsFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    // The program still runs with what the file says.
    EXPECT_EQ(mPrefs.Load(), 1);
    // The values set before the refused save, 0 and 21, give way to the 1 and 20 stored in the
    // file.
    EXPECT_EQ(mPrefs.AllowPrinting(), 1);
    EXPECT_EQ(mBlock.meterA, 20);
}

TEST_F(UserPrefsFile, AFileThatCannotBeReadIsNeverWrittenOver)
{
    // What stands in the file's place: each reads as the defaults and is
    // left as it is, since the block a write keeps could not be read.
    struct Case {
        const char* what;
        bool needsNonRoot;
    } cases[] = {{"a pipe", false}, {"a folder", false}, {"writable but not readable", true}};
    for (const Case& c : cases) {
        if (c.needsNonRoot && ::geteuid() == 0)
            continue; // root reads every file
        fs::create_directories(platform::ConfigFolder());
        Bytes kept(318, 7);
        if (std::string(c.what) == "a pipe") {
            // Opening a pipe for reading normally waits for a writer, and there is none here, so a
            // plain open in Load would hang the test.
            ASSERT_EQ(::mkfifo(PrefsFile().c_str(), 0600), 0);
        } else if (std::string(c.what) == "a folder") {
            fs::create_directory(PrefsFile());
        } else {
            WriteBytes(PrefsFile(), kept);
            ASSERT_EQ(::chmod(PrefsFile().c_str(), 0200), 0);
        }
        struct stat before {};
        // lstat describes the entry itself and does not open it, so it works for the pipe and the
        // unreadable file too.
        ASSERT_EQ(::lstat(PrefsFile().c_str(), &before), 0);

        mBlock.meterA = 40;
        EXPECT_EQ(mPrefs.Load(), 1) << c.what;
        EXPECT_EQ(mPrefs.Record(), SUserPrefsRecord()) << c.what;
        EXPECT_EQ(mPrefs.Save(), 0) << c.what;
        EXPECT_EQ(mPrefs.WriteAppBlock(), 0) << c.what;

        struct stat after {};
        ASSERT_EQ(::lstat(PrefsFile().c_str(), &after), 0);
        // The same inode shows that no new file was renamed into place; mode and size show that
        // the old one was not altered or truncated.
        EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
        EXPECT_EQ(after.st_mode, before.st_mode) << c.what;
        EXPECT_EQ(after.st_size, before.st_size) << c.what;
        ::chmod(PrefsFile().c_str(), 0600);
        // Only the regular file has contents to compare, and reading the pipe here would block. It
        // could not be read before the mode was put back to 0600.
        if (S_ISREG(after.st_mode)) {
            EXPECT_EQ(ReadBytes(PrefsFile()), kept) << c.what;
        }
        // The next case creates something under the same name, so this one has to be gone.
        fs::remove_all(PrefsFile());
    }
}

TEST_F(UserPrefsFile, WhatAKilledSaveLeftBesideTheFileGoesAtTheNextStart)
{
    fs::create_directories(platform::ConfigFolder());
    WriteBytes(PrefsFile(), Bytes(318, 0));
    // The two leftovers differ in the file name built into theirs, which is what decides whose
    // they are.
    const fs::path left = platform::ConfigFolder() / ".Zaravi.PRF.zaravi-k9QmZ2";
    const fs::path otherFile = platform::ConfigFolder() / ".registry.ini.zaravi-k9QmZ2";
    for (const fs::path& p : {left, otherFile}) {
        testsupport::WriteText(p, "half a save");
        // Both get the same age of ten minutes, for access and modification time alike, so age
        // cannot explain why one goes and the other stays.
        const timespec old[2] = {{::time(nullptr) - 600, 0}, {::time(nullptr) - 600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), old, 0), 0);
    }
    // This fixture's folders are new, so this is the first time the run
    // touches this preference file.
    EXPECT_EQ(mPrefs.Load(), 1);
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(otherFile)) << "only the preference file's own leftovers";
    EXPECT_EQ(fs::file_size(PrefsFile()), 318u);
}

TEST_F(UserPrefsFile, SymbolicLinkInTheFilesPlaceIsReplacedNotFollowed)
{
    fs::create_directories(platform::ConfigFolder());
    fs::path elsewhere = mFolders.Root() / "elsewhere.txt";
    testsupport::WriteText(elsewhere, "keep me");
    fs::create_symlink(elsewhere, PrefsFile());

    ASSERT_EQ(mPrefs.Save(), 1);

    EXPECT_EQ(testsupport::ReadText(elsewhere), "keep me");
    // is_symlink looks at the entry itself, while file_size below would follow a link. Together
    // they show that a complete regular file now stands there.
    EXPECT_FALSE(fs::is_symlink(PrefsFile()));
    EXPECT_EQ(fs::file_size(PrefsFile()), 318u);
}

TEST_F(UserPrefsFile, BlockOfAMissingUserFile)
{
    fs::path folder = mFolders.Root() / "data" / "nobody";
    mBlock.meterA = 30;
    // 99 marks the record: reading a block from a named folder must not touch it.
    SUserPrefsRecord r;
    r.scanRate = 99;
    mPrefs.CopyFrom(r);

    // The application's own block keeps its values.
    EXPECT_EQ(mPrefs.ReadAppBlock(folder.string(), &mBlock), 1);
    EXPECT_EQ(mBlock.meterA, 30);
    // Another block gets the defaults; the application's is left alone.
    AppPrefsBlock other;
    // 5 shows that the passed block is really reset, not just left as constructed.
    other.meterB = 5;
    EXPECT_EQ(mPrefs.ReadAppBlock(folder.string(), &other), 1);
    EXPECT_EQ(other, AppPrefsBlock());
    EXPECT_EQ(mBlock.meterA, 30);
    EXPECT_EQ(mPrefs.ScanRate(), 99);
    // Without a folder a missing file resets record and block.
    EXPECT_EQ(mPrefs.ReadAppBlock({}, &other), 1);
    // The reset reaches the preferences object and the host's block although another block was
    // passed: scan rate goes from 99 to 4 and meter A from 30 to 0.
    EXPECT_EQ(mPrefs.ScanRate(), 4);
    EXPECT_EQ(mBlock.meterA, 0);
}

TEST_F(UserPrefsFile, PreferenceFolderIsTheConfigFolder)
{
    char buffer[1024];
    ASSERT_EQ(mPrefs.GetPrefsPath(buffer, sizeof buffer), 1);
    EXPECT_EQ(std::string(buffer), platform::ConfigFolder().string() + "/");
    EXPECT_TRUE(fs::is_directory(platform::ConfigFolder()));
    // Four bytes cannot hold the folder path, and the call reports that with 0.
    char tiny[4];
    EXPECT_EQ(mPrefs.GetPrefsPath(tiny, sizeof tiny), 0);
    EXPECT_EQ(mPrefs.GetPrefsPath(nullptr, 10), 0);
    EXPECT_EQ(GetPrefsPathAPI(buffer, sizeof buffer), 1);
    // Eight bytes hold seven characters and the terminator, so the name is cut after the dot and
    // still ends properly.
    char name[8];
    mPrefs.GetPrefsFileName(name, sizeof name);
    EXPECT_STREQ(name, "Zaravi.");
}

TEST_F(UserPrefsFile, ProceduralCallsReadTheEnginesRecord)
{
    SUserPrefsRecord r;
    r.allowPrinting = 0;
    r.homeExitButton = 0;
    r.allowSaving = 0;
    r.printMode = 2;
    r.optionWord = 3;
    r.optionFlag = 4;
    mPrefs.CopyFrom(r);
    EXPECT_EQ(GetPrefAllowPrinting(), 0);
    EXPECT_EQ(GetPrefHomeExitButton(), 0);
    EXPECT_EQ(GetPrefAllowSaving(), 0);
    EXPECT_EQ(GetPrefPrintMethod(), 2);
    EXPECT_EQ(GetPrefWordOption(), 3);
    EXPECT_EQ(GetPrefFlagOption(), 4);
    mPrefs.SetPrintMethod(1);
    EXPECT_EQ(GetPrefPrintMethod(), 1);
    // The 32-bit fields come back whole: saving stays allowed.
    r.allowSaving = 0x10000;
    mPrefs.CopyFrom(r);
    EXPECT_EQ(GetPrefAllowSaving(), 0x10000);
}

TEST_F(UserPrefsFile, SharedFolderHeldByAnotherCopyIsWaitedForBriefly)
{
    mNetwork = true;
    fs::create_directories(platform::ConfigFolder());
    // A flock belongs to the open file description, so this descriptor conflicts with one the code
    // opens itself, even within a single process.
    int held = ::open(platform::ConfigFolder().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    platform::SteppedClock clock(1000);
    platform::ScopedClock scopedClock(clock);
    std::vector<std::string> shown;
    // The handler refers to a local vector, so the previous one has to be put back before the test
    // returns.
    auto old = platform::SetMessageBoxHandler([&](const platform::MessageRequest& r) {
        shown.push_back(r.text);
        return platform::MessageAnswer::Ok;
    });

    EXPECT_EQ(mPrefs.WriteRecord(), 0);
    // It slept between tries and gave up after a few seconds.
    EXPECT_GE(clock.Milliseconds(), 1000u + 5000u);
    EXPECT_LT(clock.Milliseconds(), 1000u + 6000u);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("could not be opened for output"), std::string::npos);
    EXPECT_FALSE(fs::exists(PrefsFile()));

    ::close(held);
    EXPECT_EQ(mPrefs.Save(), 1);
    EXPECT_EQ(shown.size(), 1u);
    platform::SetMessageBoxHandler(old);
}

TEST(SettingsLevels, ThresholdsGiveTheLevels)
{
    // The values sit on both sides of each limit: 77, 62, 52, 42, 32, 22, 12 and 2 are the lowest
    // for levels 8 down to 1, and anything below 2 gives 0.
    struct Case {
        int16_t value;
        int level;
    } cases[] = {{32767, 8}, {77, 8}, {76, 7}, {62, 7}, {61, 6}, {52, 6}, {51, 5}, {42, 5}, {41, 4},
                 {32, 4},    {31, 3}, {22, 3}, {21, 2}, {12, 2}, {11, 1}, {2, 1},   {1, 0},  {0, 0}, {-5, 0}};
    AppPrefsBlock block;
    PrefsHost host;
    host.appBlock = [&] { return &block; };
    ScopedPrefsHost scoped(host);
    for (const Case& c : cases) {
        block.meterA = c.value;
        block.meterB = c.value;
        block.meterC = c.value;
        EXPECT_EQ(GetSettingsLevelA(), c.level) << c.value;
        EXPECT_EQ(GetSettingsLevelB(), c.level) << c.value;
        EXPECT_EQ(GetSettingsLevelC(), c.level) << c.value;
    }
    // With the meters off, the level is 8 whatever is stored, even for 0 and -1, which would
    // otherwise give 0.
    block.metersOn = 0;
    block.meterA = 0;
    block.meterB = 40;
    block.meterC = -1;
    EXPECT_EQ(GetSettingsLevelA(), 8);
    EXPECT_EQ(GetSettingsLevelB(), 8);
    EXPECT_EQ(GetSettingsLevelC(), 8);
}

TEST(UserList, FoldersStayBelowTheBaseFolder)
{
    testsupport::TempFolder temp;
    fs::path list = temp / "Ruvuzivi.ini";
    testsupport::WriteText(list,
                           "[User List]\n"
                           "Anna=Anna\n"
                           "Ben=Kids\\Ben\\\n"
                           "Cleo=./Cleo//Art/\n"
                           "Eve=../Eve\n"
                           "Mal=Kids/../../x\n"
                           "Root=/etc\n"
                           "Win=\\Windows\n"
                           "Blank=\n"
                           "Dots=...\n"
                           "[Other]\n"
                           "Zed=Zed\n");
    // Names match without regard to case, backslashes become slashes, and empty or single-dot
    // parts drop out. A path that is absolute, blank or contains ".." falls back to the base, but
    // "..." is an ordinary name. Zed is listed in another section and so counts as unknown.
    std::string base = "/base/users/";
    struct Case {
        const char* user;
        std::string folder;
    } cases[] = {
        {"Anna", base + "Anna/"},        {"anna", base + "Anna/"},  {"Ben", base + "Kids/Ben/"},
        {"Cleo", base + "Cleo/Art/"},    {"Eve", base},             {"Mal", base},
        {"Root", base},                  {"Win", base},             {"Blank", base},
        {"Dots", base + ".../"},         {"Zed", base},             {"Nobody", base},
        {"", base},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetUserFolderFrom(list.string(), "/base/users", c.user), c.folder) << c.user;
    // The base is passed with its slash this time and without it above; both give exactly one at
    // the end.
    EXPECT_EQ(GetUserFolderFrom((temp / "missing.ini").string(), base, "Anna"), base);
}

TEST_F(UserPrefsFile, CurrentUserBlockWithTheMachinesMetersSwitch)
{
    fs::create_directories(platform::ConfigFolder());
    testsupport::WriteText(platform::ConfigFolder() / "Ruvuzivi.ini", "[User List]\nAnna=Anna\n");
    AppPrefsBlock anna;
    anna.metersOn = 0;
    anna.meterA = 50;
    anna.mouseOverHelp = 0;
    fs::path annaFolder = platform::DataFolder() / "Anna";
    ASSERT_EQ(mPrefs.WriteAppBlock(annaFolder.string(), &anna), 1);
    AppPrefsBlock machine;
    // 3 is neither the 0 in Anna's block nor the default 1, so the origin of the switch can be
    // told apart later.
    machine.metersOn = 3;
    machine.meterA = 10;
    ASSERT_EQ(mPrefs.WriteAppBlock({}, &machine), 1);

    EXPECT_EQ(GetUserFolder("Anna"), annaFolder.string() + "/");
    EXPECT_EQ(GetUserFolder("Guest"), platform::DataFolder().string() + "/");

    std::string user = "Anna";
    // The lambda refers to the local string, so clearing or setting it later changes the current
    // user without installing anything again.
    GetPrefsHost().currentUser = [&] { return user; };
    LoadCurrentUserPrefs();
    EXPECT_EQ(mBlock.meterA, 50);
    EXPECT_EQ(mBlock.mouseOverHelp, 0);
    // The meters switch comes from the preference folder's block, the rest from Anna's: 50 and 0
    // are hers, 3 is the machine's.
    EXPECT_EQ(mBlock.metersOn, 3);

    // No current user: nothing is read.
    user.clear();
    mBlock.Reset();
    LoadCurrentUserPrefs();
    EXPECT_EQ(mBlock, AppPrefsBlock());

    // Started by a launcher: the preference folder's block.
    user = "Anna";
    GetPrefsHost().isLauncherLaunched = [] { return true; };
    LoadCurrentUserPrefs();
    // The user is still Anna, but meter A is now 10 as well, so her block is not consulted.
    EXPECT_EQ(mBlock, machine);
}
