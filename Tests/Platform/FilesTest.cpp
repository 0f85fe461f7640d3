// SPDX-License-Identifier: GPL-3.0-or-later
// Opening the files the program reads, the settings files' refusals, the
// clean-up after interrupted writes, and the single-instance lock's folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Platform/BinaryFile.h"
#include "Platform/Files.h"
#include "Platform/Paths.h"
#include "Platform/Settings.h"
#include "Platform/SingleInstance.h"
#include "Platform/Trace.h"
#include "Support/Fifo.h"
#include "Support/ScopedVariable.h"
#include "Support/SmallDisk.h"
#include "Support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using platform::IniFile;
using platform::Registry;
using platform::SingleInstanceLock;
using testsupport::FifoInPlace;
using testsupport::ReadText;
using testsupport::TempFolder;
using testsupport::WriteText;

using ScopedEnv = testsupport::ScopedVariable;

// Collects trace messages while it lives.
class TraceLog {
public:
    TraceLog()
    {
        mOld = platform::SetTraceSink([this](const std::string& text) { mText += text; });
    }
    ~TraceLog() { platform::SetTraceSink(mOld); }
    bool Has(const std::string& part) const { return mText.find(part) != std::string::npos; }

private:
    std::string mText;
    platform::TraceSink mOld;
};

// What identifies a file's state on the disk: refusals must not touch it.
struct FileState {
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    mode_t mode = 0;
    bool operator==(const FileState& o) const
    {
        return inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec && mode == o.mode;
    }
};

FileState StateOf(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return {st.st_ino, st.st_size, st.st_mtim, st.st_mode};
}

void MakeOld(const fs::path& path)
{
    struct timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(OpenFileForReading, OnlyRegularFilesOpenAndNothingWaits)
{
    TempFolder dir;
    WriteText(dir / "module.res", "0123456789");
    FifoInPlace pipe(dir / "pipe.res");
    fs::create_directory(dir / "folder.res");

    struct Case {
        fs::path path;
        int error; // 0: opens
    } cases[] = {
        {dir / "module.res", 0},
        {pipe.Path(), EINVAL},
        {dir / "folder.res", EINVAL},
        {"/dev/null", EINVAL},
        {dir / "missing.res", ENOENT},
        {dir / "module.res" / "below", ENOTDIR},
    };
    for (const Case& c : cases) {
        const auto started = std::chrono::steady_clock::now();
        uint64_t size = 99;
        errno = 0;
        int fd = platform::OpenFileForReading(c.path, &size);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500)) << c.path;
        if (c.error == 0) {
            ASSERT_GE(fd, 0) << c.path;
            EXPECT_EQ(size, 10u);
            EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "reads block again as usual";
            EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
            ::close(fd);
        } else {
            EXPECT_EQ(fd, -1) << c.path;
            EXPECT_EQ(errno, c.error) << c.path;
        }
    }
    EXPECT_TRUE(platform::IsMissingFileError(ENOENT));
    EXPECT_TRUE(platform::IsMissingFileError(ENOTDIR));
    EXPECT_FALSE(platform::IsMissingFileError(EACCES));
    EXPECT_FALSE(platform::IsMissingFileError(EINVAL));

    // Every reader and the copy go through it.
    int error = 0;
    EXPECT_FALSE(platform::ReadWholeFile(pipe.Path(), 100, &error));
    EXPECT_EQ(error, EINVAL);
    EXPECT_FALSE(platform::ReadWholeFile(dir / "missing.res", 100, &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(platform::ReadWholeFile(dir / "module.res", 9, &error));
    EXPECT_EQ(error, EFBIG);
    EXPECT_TRUE(platform::ReadWholeFile(dir / "module.res", 10, &error));
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(platform::ReadFileStart(pipe.Path(), 4, &error));
    EXPECT_EQ(error, EINVAL);
    EXPECT_EQ(platform::CopyFileAtomically(pipe.Path(), dir / "copy.res"), EINVAL);
    EXPECT_TRUE(pipe.StillAPipe());
}

TEST(SettingsFiles, LargeFilesReadAndRefusedFilesAreLeftExactlyAsTheyWere)
{
    TempFolder dir;
    // A registry that collected much more than our keys still reads, and
    // writing our value keeps every other one.
    std::string big = "[Software\\Other\\Program]\n";
    while (big.size() < (2u << 20))
        big += "Key" + std::to_string(big.size()) + "=some value of another program\n";
    big += "[Software\\Brivel\\Zaravi\\1.01]\nResource Path=/mnt/lab\n";
    WriteText(dir / "registry.ini", big);
    Registry registry(dir / "registry.ini");
    EXPECT_EQ(registry.GetString("software\\brivel\\zaravi\\1.01", "resource path").value_or(""), "/mnt/lab");
    ASSERT_TRUE(registry.SetString("Software\\Brivel\\Zaravi\\1.01", "Install Path", "/opt/lab/"));
    std::string after = ReadText(dir / "registry.ini");
    EXPECT_EQ(after.substr(0, 64), big.substr(0, 64));
    EXPECT_EQ(after.size(), big.size() + std::string("Install Path=/opt/lab/\n").size());

    // Files that are there but cannot be read whole.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        bool needsNonRoot;
    };
    std::vector<Case> cases = {
        {"larger than any settings file",
         [](const fs::path& p) {
             WriteText(p, "[Software\\Other]\nKept=1\n");
             ASSERT_EQ(::truncate(p.c_str(), 17 << 20), 0); // sparse: costs no disk
         },
         false},
        {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, false},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, false},
        {"writable but not readable",
         [](const fs::path& p) {
             WriteText(p, "[Software\\Other]\nKept=1\n");
             ::chmod(p.c_str(), 0200);
         },
         true},
    };
    for (const Case& c : cases) {
        if (c.needsNonRoot && ::geteuid() == 0)
            continue; // root reads every file
        TempFolder here;
        const fs::path path = here / "registry.ini";
        c.make(path);
        const FileState before = StateOf(path);
        TraceLog trace;
        Registry store(path);
        EXPECT_FALSE(store.GetString("Software\\Other", "Kept")) << c.name << ": reads give the defaults";
        EXPECT_FALSE(store.SetString("Software\\Brivel\\Zaravi\\1.01", "Current User", "Guest")) << c.name;
        EXPECT_FALSE(store.DeleteValue("Software\\Other", "Kept")) << c.name;
        EXPECT_FALSE(IniFile(path).WriteString("Software\\Other", nullptr, nullptr)) << c.name;
        EXPECT_EQ(StateOf(path), before) << c.name;
        EXPECT_TRUE(trace.Has("left as it is")) << c.name;
        size_t entries = 0;
        for (auto it = fs::directory_iterator(here.Path()); it != fs::directory_iterator(); ++it)
            ++entries;
        EXPECT_EQ(entries, 1u) << c.name << ": nothing written beside it";
        ::chmod(path.c_str(), 0600);
    }
}

TEST(StaleWrites, OnlyOurOwnAbandonedTemporariesGo)
{
    TempFolder dir;
    WriteText(dir / "registry.ini", "[A]\nb=1\n");
    WriteText(dir / "elsewhere.txt", "precious");
    struct Case {
        const char* name;
        bool removed;
    } cases[] = {
        {".registry.ini.zaravi-AbC123", true},  // a write a killed run left
        {".registry.ini.zaravi-XyZ789", false}, // a write still going on (locked)
        {".registry.ini.zaravi-Q1w2E3", false}, // just made: maybe not locked yet
        {".registry.ini.zaravi-abc", false},    // not the writer's pattern
        {".registry.ini.zaravi-ab-12x", false},
        {".registry.ini.zaravi.AbC123", false},
        {"registry.ini.zaravi-AbC123", false},
        {".registry.ini.AbC123", false},        // no mark: not known to be ours
        {".other.ini.zaravi-AbC123", false},    // another file's
        {".registry.ini.zaravi-LnK123", false}, // a link, not a file we wrote
        {".registry.ini.zaravi-DiR123", false}, // a folder
    };
    for (const Case& c : cases) {
        const fs::path p = dir / c.name;
        if (std::string(c.name) == ".registry.ini.zaravi-LnK123")
            fs::create_symlink(dir / "elsewhere.txt", p);
        else if (std::string(c.name) == ".registry.ini.zaravi-DiR123")
            fs::create_directory(p);
        else
            WriteText(p, "half");
        if (std::string(c.name) != ".registry.ini.zaravi-Q1w2E3")
            MakeOld(p);
    }
    int held = ::open((dir / ".registry.ini.zaravi-XyZ789").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    // The first read of the file in a run clears what is stale beside it.
    EXPECT_EQ(IniFile(dir / "registry.ini").GetString("A", "b", ""), "1");
    ::close(held);
    for (const Case& c : cases)
        EXPECT_EQ(!fs::exists(fs::symlink_status(dir / c.name)), c.removed) << c.name;
    EXPECT_EQ(ReadText(dir / "elsewhere.txt"), "precious");
    EXPECT_EQ(ReadText(dir / "registry.ini"), "[A]\nb=1\n");

    // Once the writer has gone (its lock with it) the next start removes it.
    EXPECT_EQ(platform::RemoveStaleWrites(dir.Path(), [](const std::string& t) { return t == "registry.ini"; }), 1u);
    EXPECT_FALSE(fs::exists(dir / ".registry.ini.zaravi-XyZ789"));

    // A completed write leaves nothing of the kind behind.
    ASSERT_EQ(platform::WriteFileAtomically(dir / "new.ini", "x", 1), platform::WriteResult::Ok);
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        EXPECT_NE(entry.path().filename().string().rfind(".new.ini.", 0), 0u) << entry.path();
}

// Every writer sweeps what killed writes of its file left, at its first write
// of that file in a run, as the settings' reader does.
TEST(StaleWrites, AWritersFirstWriteInARunSweepsItsOwnLeftovers)
{
    TempFolder dir;
    WriteText(dir / "source.bin", "copied");
    struct Case {
        const char* target;
        const char* leftover;
    } cases[] = {
        {"picture.bmp", ".picture.bmp.zaravi-AbC123"}, // WriteFileAtomically
        {"copy.bin", ".copy.bin.zaravi-XyZ789"},       // CopyFileAtomically
    };
    for (const Case& c : cases) {
        WriteText(dir / c.leftover, "half");
        MakeOld(dir / c.leftover);
    }
    WriteText(dir / ".another.bmp.zaravi-AbC123", "half");
    MakeOld(dir / ".another.bmp.zaravi-AbC123");
    ASSERT_EQ(platform::WriteFileAtomically(dir / "picture.bmp", "x", 1), platform::WriteResult::Ok);
    ASSERT_EQ(platform::CopyFileAtomically(dir / "source.bin", dir / "copy.bin"), 0);
    for (const Case& c : cases)
        EXPECT_FALSE(fs::exists(dir / c.leftover)) << c.leftover;
    EXPECT_TRUE(fs::exists(dir / ".another.bmp.zaravi-AbC123")) << "another file's leftover is not this writer's";
    EXPECT_EQ(ReadText(dir / "copy.bin"), "copied");
}

// What the start sweep is shown: the user's own files of every shape that is
// nearly the writer's, files of the writer's shape that are not a leftover
// of this user's killed writes, and those leftovers at every depth.
enum class Made { File, Folder, Link, Pipe };
struct SweepEntry {
    const char* path; // below the folder swept
    Made made;
    bool fresh;       // written just now, not an hour ago
    bool locked;      // a write holds it
    bool otherUser;   // given to another user (only root can)
    bool taken;       // by a sweep of the program's own folder
};
constexpr SweepEntry kSweepEntries[] = {
    // A user's dotfiles whose names only look like a temporary's.
    {".bashrc.backup", Made::File, false, false, false, false},
    {".x.txt.AbC123", Made::File, false, false, false, false},
    {"Documents/.report.odt.AbC123", Made::File, false, false, false, false},
    {"a/b/c/.another program.tmp.Q1w2E3", Made::File, false, false, false, false},
    {".x.AbC123", Made::File, false, false, false, false}, // the unmarked shape of earlier versions
    {".x.zaravi-AbC12", Made::File, false, false, false, false},
    {".x.zaravi-AbC-23", Made::File, false, false, false, false},
    {".x.zaravi.AbC123", Made::File, false, false, false, false},
    {"x.zaravi-AbC123", Made::File, false, false, false, false},
    {"..zaravi-AbC123", Made::File, false, false, false, false}, // no file it was for
    // The writer's own shape, but not a leftover of this user's.
    {".a folder.lab.zaravi-DiR123", Made::Folder, false, false, false, false},
    {".a link.lab.zaravi-LnK123", Made::Link, false, false, false, false},
    {".a pipe.lab.zaravi-PiP123", Made::Pipe, false, false, false, false},
    {".theirs.lab.zaravi-OtH123", Made::File, false, false, true, false},
    {".young.lab.zaravi-YoU123", Made::File, true, false, false, false}, // maybe not locked yet
    {".held.lab.zaravi-HeL123", Made::File, false, true, false, false},  // a write going on
    // What killed writes of this program left, as deep as the sweep goes.
    {".Zaravi.PRF.zaravi-AbC123", Made::File, false, false, false, true},
    {".probe.zaravi-PrO123", Made::File, false, false, false, true},
    {"users/.students.ini.zaravi-q1W2e3", Made::File, false, false, false, true},
    {"users/ann/.My circuit.lab.zaravi-Q1w2E3", Made::File, false, false, false, true},
    {"users/ann/labs/..sbkAbCdEf.zaravi-XyZ789", Made::File, false, false, false, true}, // a sound backup's copy
    {"a/b/c/d/.deep.lab.zaravi-DeE123", Made::File, false, false, false, true},          // four levels down
    {"a/b/c/d/e/.deeper.lab.zaravi-DeE123", Made::File, false, false, false, false},     // five: too deep
};

// The entries above made in `root`, and the things they point at: a file
// the link names, and (below users/) a link to a folder elsewhere and a
// folder of another user's, each holding a leftover of the writer's shape.
class SweepTree {
public:
    explicit SweepTree(const fs::path& root) : mRoot(root) { Make(); }
    ~SweepTree()
    {
        if (mHeld >= 0)
            ::close(mHeld);
    }
    // Only root can give a file to another user; without that the row
    // would be a file of this user's, so it is left out.
    static bool CanChown() { return ::geteuid() == 0; }
    static bool Makes(const SweepEntry& e) { return !e.otherUser || CanChown(); }
    static size_t Taken()
    {
        size_t n = 0;
        for (const SweepEntry& e : kSweepEntries)
            n += e.taken ? 1 : 0;
        return n;
    }
    // Each entry there (taken ones too when `allKept`), and nothing pointed
    // at lost.
    void ExpectKept(bool allKept, const std::string& what) const
    {
        for (const SweepEntry& e : kSweepEntries) {
            if (Makes(e)) {
                EXPECT_EQ(fs::exists(fs::symlink_status(mRoot / e.path)), allKept || !e.taken)
                    << what << ": " << e.path;
            }
        }
        EXPECT_EQ(ReadText(mElsewhere / "precious.txt"), "keep me") << what;
        EXPECT_TRUE(fs::exists(mElsewhere / ".theirs.lab.zaravi-AbC123")) << what << ": a linked subfolder is not entered";
        if (CanChown()) {
            EXPECT_TRUE(fs::exists(mRoot / "users/bob/.bob.lab.zaravi-AbC123")) << what << ": nor another user's";
        }
    }

    static constexpr uid_t kOtherUser = 54321;

private:
    void Make()
    {
        const fs::path& root = mRoot;
        WriteText(mElsewhere / "precious.txt", "keep me");
        WriteText(mElsewhere / ".theirs.lab.zaravi-AbC123", "not below the folder");
        MakeOld(mElsewhere / ".theirs.lab.zaravi-AbC123");
        for (const SweepEntry& e : kSweepEntries) {
            if (!Makes(e))
                continue;
            const fs::path p = root / e.path;
            fs::create_directories(p.parent_path());
            switch (e.made) {
            case Made::File: WriteText(p, "half"); break;
            case Made::Folder: fs::create_directory(p); break;
            case Made::Link: fs::create_symlink(mElsewhere / "precious.txt", p); break;
            case Made::Pipe: ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0) << p; break;
            }
            if (!e.fresh)
                MakeOld(p);
            if (e.otherUser) {
                ASSERT_EQ(::lchown(p.c_str(), kOtherUser, kOtherUser), 0) << p;
            }
            if (e.locked) {
                mHeld = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
                ASSERT_GE(mHeld, 0) << p;
                ASSERT_EQ(::flock(mHeld, LOCK_EX), 0) << p;
            }
        }
        fs::create_directories(root / "users");
        fs::create_directory_symlink(mElsewhere.Path(), root / "users/linked");
        if (CanChown()) {
            fs::create_directory(root / "users/bob");
            WriteText(root / "users/bob/.bob.lab.zaravi-AbC123", "in a folder not ours");
            MakeOld(root / "users/bob/.bob.lab.zaravi-AbC123");
            EXPECT_EQ(::chown((root / "users/bob").c_str(), kOtherUser, kOtherUser), 0);
        }
    }

    fs::path mRoot;
    TempFolder mElsewhere;
    int mHeld = -1;
};

// At start the program sweeps its own folders, users' folders below the data
// folder among them, for the leftovers of any file it writes: a lab saved
// once under a name never written again keeps no leftover for ever. It takes
// those and nothing else.
TEST(StartSweep, TakesOnlyTheWritersOwnAbandonedTemporariesBelowItsFolder)
{
    if (!SweepTree::CanChown())
        std::printf("Not root: the rows of another user's file and folder are left out\n");
    TempFolder root;
    SweepTree tree(root.Path());
    testing::internal::CaptureStderr();
    EXPECT_EQ(platform::SweepStaleWrites(root.Path()), SweepTree::Taken());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the program's own folder is swept without a word";
    tree.ExpectKept(false, "own folder");
    // A missing folder is nothing to sweep.
    EXPECT_EQ(platform::SweepStaleWrites(root / "none"), 0u);
}

// A user may point the settings or the data folder at a folder of their own
// (the home folder, a disk of labs) through a link. The folder the link leads
// to is not the program's, so nothing in it is taken, not even what has the
// writer's shape; nor in a folder that belongs to another user. One line on
// standard error says why.
TEST(StartSweep, ALinkedOrForeignFolderIsNotWalked)
{
    TempFolder user;
    struct Case {
        const char* what;
        const char* link;   // below `user`, to the folder; none: the folder itself is given away
        const char* suffix; // to the name the sweep is given
        const char* says;
    } cases[] = {
        {"a linked data folder", "data/zaravi", "", "is a symbolic link"},
        {"a linked settings folder", "config/zaravi", "", "is a symbolic link"},
        {"a linked folder named with a slash", "other/zaravi", "/", "is a symbolic link"},
        {"another user's folder", nullptr, "", "is not this user's"},
    };
    for (const Case& c : cases) {
        if (!c.link && !SweepTree::CanChown()) {
            std::printf("Not root: \"%s\" is left out, as only root can give a folder to another user\n", c.what);
            continue;
        }
        TempFolder home;
        SweepTree tree(home.Path());
        fs::path folder = home.Path();
        if (c.link) {
            folder = user / c.link;
            fs::create_directories(folder.parent_path());
            fs::create_directory_symlink(home.Path(), folder);
        } else {
            ASSERT_EQ(::chown(home.Path().c_str(), SweepTree::kOtherUser, SweepTree::kOtherUser), 0);
        }
        testing::internal::CaptureStderr();
        EXPECT_EQ(platform::SweepStaleWrites(folder.string() + c.suffix), 0u) << c.what;
        const std::string said = testing::internal::GetCapturedStderr();
        tree.ExpectKept(true, c.what);
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.what << ": " << said;
        EXPECT_NE(said.find(folder.string() + " " + c.says), std::string::npos) << c.what << ": " << said;
        ::chown(home.Path().c_str(), ::geteuid(), ::getegid());
    }
}

// However many files the folders hold, the start looks at no more entries
// than it was allowed.
TEST(StartSweep, LooksAtNoMoreEntriesThanItsLimit)
{
    TempFolder root;
    constexpr size_t kLeft = 20;
    for (size_t i = 0; i < kLeft; ++i) {
        const fs::path p = root / (".lab" + std::to_string(i) + ".lab.zaravi-AbC123");
        WriteText(p, "half");
        MakeOld(p);
    }
    const size_t removed = platform::SweepStaleWrites(root.Path(), 4, 5);
    EXPECT_LE(removed, 5u);
    EXPECT_GE(removed, 3u) << "five entries, two of them at most \".\" and \"..\"";
    size_t left = 0;
    for (auto it = fs::directory_iterator(root.Path()); it != fs::directory_iterator(); ++it)
        ++left;
    EXPECT_EQ(left, kLeft - removed);
    EXPECT_EQ(platform::SweepStaleWrites(root.Path()), kLeft - removed);
}

// Each crash-safe writer, killed in the middle of its write, leaves a file
// of the writer's marked shape, which the next start takes.
TEST(StartSweep, WhatEachWriterLeavesWhenKilledHasTheMarkAndGoes)
{
    TempFolder dir;
    WriteText(dir / "source.bin", "copied");
    WriteText(dir / "container.rsc", "old");
    struct Case {
        const char* writer;
        const char* target;
        std::function<void(const fs::path&)> write;
    } cases[] = {
        {"WriteFileAtomically", "picture.bmp",
         [](const fs::path& p) { platform::WriteFileAtomically(p, "new", 3); }},
        {"CopyFileAtomically", "copy.bin",
         [&dir](const fs::path& p) { platform::CopyFileAtomically(dir / "source.bin", p); }},
        {"BinaryFile::Replace", "container.rsc",
         [](const fs::path& p) {
             platform::BinaryFile file;
             if (file.Open(p, platform::BinaryFile::Access::ReadWrite, false, true) == 0)
                 file.Replace([](platform::BinaryFile& target) { return target.WriteAt(0, "new", 3); });
         }},
    };
    for (const Case& c : cases) {
        const fs::path target = dir / c.target;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The program ends as the new file is flushed.
            platform::SetFileFaultHook([](platform::FileStep step) {
                if (step == platform::FileStep::Flush)
                    ::_exit(0);
                return 0;
            });
            c.write(target);
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.writer << " reached no flush";
        std::vector<std::string> left;
        const std::string prefix = std::string(".") + c.target + ".zaravi-";
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(".", 0) == 0)
                left.push_back(name);
        }
        ASSERT_EQ(left.size(), 1u) << c.writer;
        EXPECT_EQ(left[0].rfind(prefix, 0), 0u) << c.writer << ": " << left[0];
        EXPECT_EQ(left[0].size(), prefix.size() + 6) << c.writer << ": " << left[0];
        MakeOld(dir / left[0]);
        EXPECT_EQ(platform::SweepStaleWrites(dir.Path()), 1u) << c.writer;
        EXPECT_FALSE(fs::exists(dir / left[0])) << c.writer;
    }
}

// The clean-up a write makes beside its file keeps the start sweep's rule in
// the program's own folders: where the settings or the data folder, or a
// user's folder below it, is a link, what it leads to is the user's, and
// nothing of the writer's shape there is taken; the write still lands
// through the link. Nor is anything taken in a folder of another user's
// there. A real folder of the program's is cleaned, and so is a folder
// outside its own, link or not: the writer writes there.
TEST(StaleWrites, AWriteCleansBesideItsFileOnlyWhereTheStartSweepLooks)
{
    using Write = std::function<bool(const fs::path&)>;
    const Write settings = [](const fs::path& p) { return Registry(p).SetString("Software\\Brivel", "User", "Ann"); };
    const Write labs = [](const fs::path& p) {
        platform::BinaryFile file;
        return file.Open(p, platform::BinaryFile::Access::ReadWrite, true, true) == 0 &&
               file.Replace([](platform::BinaryFile& target) { return target.WriteAt(0, "lab", 3); }) == 0;
    };
    const Write picture = [](const fs::path& p) {
        return platform::WriteFileAtomically(p, "bmp", 3) == platform::WriteResult::Ok;
    };
    struct Case {
        const char* what;
        const char* link;   // below the user's root, to a folder elsewhere; none: real folders
        const char* folder; // the folder written in, below the user's root
        const char* file;
        const Write& write;
        bool foreign; // the folder written in given to another user (only root can)
        bool taken;
    } cases[] = {
        {"a linked settings folder", "config/zaravi", "config/zaravi", "registry.ini", settings, false, false},
        {"a linked data folder", "data/zaravi", "data/zaravi/users/ann", "Labs.rsc", labs, false, false},
        {"a linked user's folder", "data/zaravi/users/ann", "data/zaravi/users/ann", "Labs.rsc", labs, false, false},
        {"a picture in a linked data folder", "data/zaravi", "data/zaravi", "shot.bmp", picture, false, false},
        {"another user's settings folder", nullptr, "config/zaravi", "registry.ini", settings, true, false},
        {"another user's folder below the data folder", nullptr, "data/zaravi/users/bob", "Labs.rsc", labs, true,
         false},
        {"the settings folder", nullptr, "config/zaravi", "registry.ini", settings, false, true},
        {"a user's folder", nullptr, "data/zaravi/users/ann", "Labs.rsc", labs, false, true},
        {"a linked folder outside the program's", "desk", "desk", "shot.bmp", picture, false, true},
    };
    for (const Case& c : cases) {
        if (c.foreign && !SweepTree::CanChown())
            continue;
        testsupport::ScopedUserFolders user;
        TempFolder elsewhere;
        if (c.link) {
            fs::create_directories((user.Root() / c.link).parent_path());
            fs::create_directory_symlink(elsewhere.Path(), user.Root() / c.link);
        }
        const fs::path folder = user.Root() / c.folder;
        fs::create_directories(folder);
        const fs::path leftover = folder / (std::string(".") + c.file + ".zaravi-AbC123");
        WriteText(leftover, "half");
        MakeOld(leftover);
        if (c.foreign) {
            ASSERT_EQ(::chown(folder.c_str(), SweepTree::kOtherUser, SweepTree::kOtherUser), 0) << folder;
        }
        EXPECT_TRUE(c.write(folder / c.file)) << c.what;
        EXPECT_TRUE(fs::is_regular_file(folder / c.file)) << c.what << ": the write lands";
        EXPECT_EQ(!fs::exists(leftover), c.taken) << c.what;
    }
}

// A temporary younger than two seconds may be a write's that has made its
// file but not yet locked it: the start leaves it; one two seconds old goes.
// The ages are in whole seconds of the wall clock, read before the files are
// made; a round in which the clock's second turned before the sweep was done
// is made again, so that no case depends on the machine's speed.
TEST(StartSweep, ALeftoverGoesFromTwoSecondsOldOn)
{
    struct Case {
        const char* name;
        time_t secondsOld;
        long nanoseconds; // of the file's time
        bool taken;
    } cases[] = {
        {".just under.lab.zaravi-Un1234", 1, 999999999, false},
        {".two seconds.lab.zaravi-Tw1234", 2, 0, true},
        {".an hour.lab.zaravi-Ho1234", 3600, 0, true},
    };
    bool swept = false;
    for (int round = 0; round < 5 && !swept; ++round) {
        TempFolder dir;
        const time_t now = ::time(nullptr);
        for (const Case& c : cases) {
            WriteText(dir / c.name, "half");
            const struct timespec times[2] = {{now - c.secondsOld, c.nanoseconds}, {now - c.secondsOld, c.nanoseconds}};
            ASSERT_EQ(::utimensat(AT_FDCWD, (dir / c.name).c_str(), times, 0), 0) << c.name;
        }
        platform::SweepStaleWrites(dir.Path());
        if (::time(nullptr) != now)
            continue;
        swept = true;
        for (const Case& c : cases)
            EXPECT_EQ(!fs::exists(dir / c.name), c.taken) << c.name;
    }
    EXPECT_TRUE(swept) << "the clock's second turned in every round";
}

// Whoever holds a file's lock is the only one who could be writing its new
// file, so on taking the lock it removes every file of its marked shape,
// however young; but only a regular file of this user's. A link of that
// shape goes nowhere and what it points at stays, and a folder or pipe of
// that shape is not the writer's either.
TEST(LockedFile, TakingTheLockRemovesOnlyTheWritersOwnRegularFilesBesideIt)
{
    TempFolder dir;
    TempFolder elsewhere;
    WriteText(elsewhere / "precious.txt", "keep me");
    fs::create_directory(elsewhere / "folder");
    WriteText(dir / "Labs.rsc", "old");
    struct Case {
        const char* name;
        Made made;
        bool otherUser;
        bool taken;
    } cases[] = {
        {".Labs.rsc.zaravi-AbC123", Made::File, false, true},
        {".Labs.rsc.zaravi-LnK123", Made::Link, false, false},
        {".Labs.rsc.zaravi-LnD123", Made::Link, false, false}, // to a folder
        {".Labs.rsc.zaravi-DiR123", Made::Folder, false, false},
        {".Labs.rsc.zaravi-PiP123", Made::Pipe, false, false},
        {".Labs.rsc.zaravi-OtH123", Made::File, true, false},
        {".Other.rsc.zaravi-AbC123", Made::File, false, false}, // another file's
    };
    for (const Case& c : cases) {
        if (c.otherUser && ::geteuid() != 0)
            continue; // only root can give a file to another user
        const fs::path p = dir / c.name;
        switch (c.made) {
        case Made::File: WriteText(p, "half"); break;
        case Made::Folder: fs::create_directory(p); break;
        case Made::Link:
            fs::create_symlink(std::string(c.name).find("LnD") != std::string::npos ? elsewhere / "folder"
                                                                                     : elsewhere / "precious.txt",
                               p);
            break;
        case Made::Pipe: ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0) << p; break;
        }
        if (c.otherUser) {
            ASSERT_EQ(::lchown(p.c_str(), SweepTree::kOtherUser, SweepTree::kOtherUser), 0) << p;
        }
    }
    platform::BinaryFile file;
    ASSERT_EQ(file.Open(dir / "Labs.rsc", platform::BinaryFile::Access::ReadWrite, false, true), 0);
    for (const Case& c : cases) {
        if (!c.otherUser || ::geteuid() == 0) {
            EXPECT_EQ(!fs::exists(fs::symlink_status(dir / c.name)), c.taken) << c.name;
        }
    }
    EXPECT_EQ(ReadText(elsewhere / "precious.txt"), "keep me");
    EXPECT_TRUE(fs::is_directory(elsewhere / "folder"));
}

// Whether the program can keep anything is asked of the folder itself: a
// folder that cannot even be made (a home below a file, a read-only disk)
// is told apart from one that can.
TEST(UserFolders, OnlyAFolderWhereAFileCanBeMadeCanKeepFiles)
{
    TempFolder dir;
    WriteText(dir / "file", "x");
    int error = -1;
    EXPECT_TRUE(platform::CanKeepFilesIn(dir / "new/zaravi", &error));
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(fs::is_directory(dir / "new/zaravi"));
    EXPECT_TRUE(fs::is_empty(dir / "new/zaravi")) << "the probe is removed again";
    EXPECT_FALSE(platform::CanKeepFilesIn(dir / "file/zaravi", &error));
    EXPECT_NE(error, 0);
    if (::geteuid() != 0) {
        fs::create_directory(dir / "locked");
        fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
        EXPECT_FALSE(platform::CanKeepFilesIn(dir / "locked", &error));
        EXPECT_EQ(error, EACCES);
        fs::permissions(dir / "locked", fs::perms::owner_all, fs::perm_options::replace);
    }
}

// A disk with no byte free still lets an empty file be made: the start's
// check writes what a save would, so that the child is told at the start
// and not when the first lab is lost. Each step a save meets that fails
// makes the folder one where nothing can be kept, and the check leaves
// nothing behind either way.
TEST(UserFolders, AFolderWhoseWritesFailCannotKeepFiles)
{
    struct Case {
        platform::FileStep step;
        int error;
    } cases[] = {
        {platform::FileStep::Write, ENOSPC},
        {platform::FileStep::Write, EDQUOT},
        {platform::FileStep::Flush, EIO},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        const platform::FileFaultHook old = platform::SetFileFaultHook(
            [&c](platform::FileStep step) { return step == c.step ? c.error : 0; });
        int error = -1;
        EXPECT_FALSE(platform::CanKeepFilesIn(dir.Path(), &error)) << c.error;
        platform::SetFileFaultHook(old);
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(fs::is_empty(dir.Path())) << c.error << ": the probe is removed again";
        EXPECT_TRUE(platform::CanKeepFilesIn(dir.Path(), &error)) << c.error << ": once the writes go through";
        EXPECT_EQ(error, 0);
        EXPECT_TRUE(fs::is_empty(dir.Path()));
    }
}

// The same on a real full disk: a small file system of its own (a mount
// namespace of the test's, so nothing is left mounted), filled to its last
// byte. Skipped where no file system can be mounted.
TEST(UserFolders, AFullDiskCannotKeepFiles)
{
    TempFolder dir;
    const fs::path disk = dir / "disk";
    fs::create_directory(disk);
    enum { kFull = 0, kCannotMount = 77, kNotFull, kKept, kWrongError, kLeftBehind, kNoRoom };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!testsupport::MountSmallDisk(disk))
            ::_exit(kCannotMount);
        // Room once, and none after the disk is filled.
        if (!platform::CanKeepFilesIn(disk))
            ::_exit(kNoRoom);
        if (!testsupport::FillDisk(disk))
            ::_exit(kNotFull);
        int error = 0;
        if (platform::CanKeepFilesIn(disk, &error))
            ::_exit(kKept);
        if (error != ENOSPC)
            ::_exit(kWrongError);
        for (const auto& entry : fs::directory_iterator(disk))
            if (entry.path().filename() != "fill")
                ::_exit(kLeftBehind);
        ::_exit(kFull);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    if (WEXITSTATUS(status) == kCannotMount)
        GTEST_SKIP() << "no small file system can be mounted here (needs root and mount namespaces)";
    EXPECT_EQ(WEXITSTATUS(status), kFull) << "78: the disk did not fill, 79: the full disk could keep files, "
                                             "80: not told as a full disk, 81: the probe was left, "
                                             "82: the empty disk could not keep files";
}

TEST(SingleInstanceLock, TakenOnlyWhereItCannotBeDodged)
{
    TempFolder root;
    ScopedEnv tmp("TMPDIR", root.Path().c_str());
    const fs::path own = root / ("zaravi-" + std::to_string(::geteuid()));

    // No runtime folder: a private one of the user's in the temporary folder.
    {
        ScopedEnv run("XDG_RUNTIME_DIR", (root / "no-such-folder").c_str());
        SingleInstanceLock first("Zaravi Lab");
        SingleInstanceLock second("Zaravi Lab");
        EXPECT_EQ(first.Path().parent_path(), own);
        struct stat st {};
        ASSERT_EQ(::lstat(own.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(first.TryAcquire(), SingleInstanceLock::Result::Acquired);
        EXPECT_EQ(second.TryAcquire(), SingleInstanceLock::Result::HeldElsewhere);
        EXPECT_FALSE(second.Acquire());
    }
    // A runtime folder others may write to is not used either.
    {
        fs::create_directory(root / "open");
        ::chmod((root / "open").c_str(), 0777);
        ScopedEnv run("XDG_RUNTIME_DIR", (root / "open").c_str());
        EXPECT_EQ(platform::RuntimeFolder(), own);
    }
    // A private runtime folder is.
    {
        fs::create_directory(root / "run");
        ::chmod((root / "run").c_str(), 0700);
        ScopedEnv run("XDG_RUNTIME_DIR", (root / "run").c_str());
        EXPECT_EQ(platform::RuntimeFolder(), root / "run");

        // Whatever stands in the lock file's place, no copy gets a lock it
        // could share with another: each stops.
        WriteText(root / "target.txt", "precious");
        struct Case {
            const char* what;
            std::function<void(const fs::path&)> make;
        } cases[] = {
            {"a link", [&](const fs::path& p) { fs::create_symlink(root / "target.txt", p); }},
            {"a dangling link", [&](const fs::path& p) { fs::create_symlink(root / "nowhere", p); }},
            {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
            {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
        };
        for (const Case& c : cases) {
            SingleInstanceLock first("Zaravi Lab");
            SingleInstanceLock second("Zaravi Lab");
            c.make(first.Path());
            EXPECT_EQ(first.TryAcquire(), SingleInstanceLock::Result::Unsafe) << c.what;
            EXPECT_FALSE(second.Acquire()) << c.what;
            EXPECT_FALSE(first.Held() || second.Held()) << c.what;
            fs::remove(first.Path());
        }
        EXPECT_EQ(ReadText(root / "target.txt"), "precious");
        EXPECT_FALSE(fs::exists(root / "nowhere")) << "no file made through the link";
    }
    // The temporary folder's own one taken over by a link or opened up:
    // nothing is safe, and the program does not run as a lone copy.
    {
        ScopedEnv run("XDG_RUNTIME_DIR", nullptr);
        ::chmod(own.c_str(), 0777);
        EXPECT_TRUE(platform::RuntimeFolder().empty());
        SingleInstanceLock lock("Zaravi Lab");
        EXPECT_EQ(lock.TryAcquire(), SingleInstanceLock::Result::Unsafe);
        fs::remove_all(own);
        fs::create_directory(root / "theirs");
        fs::create_symlink(root / "theirs", own);
        EXPECT_TRUE(platform::RuntimeFolder().empty());
        EXPECT_FALSE(SingleInstanceLock("Zaravi Lab").Acquire());
    }
}

} // namespace
