// SPDX-License-Identifier: GPL-3.0-or-later
// A container survives a failure at any step of a change: every write,
// length change, flush and rename of every operation is made to fail in
// turn (and, in a child process, to end the program on the spot), and the
// container must open afterwards with exactly its old contents.
#include "Engine/Core/CRscFile.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Platform/BinaryFile.h"
#include "RscTestSprites.h"
#include "Support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;
using Contents = std::map<std::pair<ResTag, int16_t>, Bytes>;

constexpr ResTag kData = MakeResTag("data");
constexpr ResTag kSprt = MakeResTag("sprt");

// Each char becomes a uint8_t, so a byte such as 0xA1 compares as 161 whether or not char is
// signed.
Bytes ReadBytes(const fs::path& path)
{
    const std::string text = testsupport::ReadText(path);
    return Bytes(text.begin(), text.end());
}

void WriteBytes(const fs::path& path, const Bytes& bytes)
{
    testsupport::WriteText(path, std::string(bytes.begin(), bytes.end()));
}

// Reads each block through ReadResourceData and keys it by type and id. Offsets and entry order
// are left out on purpose: two containers compare equal here even if a compaction has moved their
// blocks. Two entries with the same type and id would fall together into one, so the fixture uses
// distinct ids.
Contents ContentsOf(CRscFile& rsc)
{
    Contents contents;
    for (int32_t i = 0; i < rsc.GetEntryCount(); ++i) {
        const SRscMapEntry& e = rsc.GetEntries()[i];
        Bytes data(static_cast<size_t>(e.size));
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
        // function returns one.
        EXPECT_EQ(rsc.ReadResourceData(data.data(), e.size, e.type, e.id), 0);
        contents[{e.type, e.id}] = data;
    }
    return contents;
}

// Fails (or counts) the steps the file layer takes.
class StepHook {
public:
    // The action gets the number of the step, counted from 1. A result of 0 lets the step go
    // ahead; another value is the errno it fails with.
    explicit StepHook(std::function<int(int step)> action)
    {
        // The hook belongs to the whole process and holds a pointer to this object, so a StepHook
        // has to stay where it was built. The previous hook is kept and put back by the
        // destructor, which makes the enclosing braces decide which calls are counted or failed.
        mOld = platform::SetFileFaultHook([this, action](platform::FileStep) { return action(++steps); });
    }
    ~StepHook() { platform::SetFileFaultHook(mOld); }
    // Steps seen so far, including those the action made fail.
    int steps = 0;

private:
    platform::FileFaultHook mOld;
};

// One change to an open container. The result is 0 on success, and the step loops depend on that
// for each entry.
struct Operation {
    const char* name;
    std::function<int16_t(CRscFile&)> run;
};

// Each test starts with safe.rsc on disk as the snapshot, closed. The tests write the snapshot
// back before a new round, so no round sees what the one before it did.
class RscCrashSafety : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A container with a gap: data 1 (40 bytes), [gap of 30], data 2
        // (20 bytes), a thumbnail.
        CRscFile rsc;
        ASSERT_EQ(rsc.Open(2000, "safe.rsc", CRscFile::kUserFolder, 0), 0);
        // With the 16-byte header in front, data 1 lies at 16 to 56, data 3 at 56 to 86 and data 2
        // at 86 to 106. Removing data 3 below then leaves a hole in the middle and not at the end,
        // which gives the compaction something to move.
        const Bytes a(40, 0xA1), gap(30, 0xC3), b(20, 0xB2);
        ASSERT_EQ(rsc.AddResourceData(a.data(), 40, kData, 1), 0);
        ASSERT_EQ(rsc.AddResourceData(gap.data(), 30, kData, 3), 0);
        ASSERT_EQ(rsc.AddResourceData(b.data(), 20, kData, 2), 0);
        // This call reports success as 1, where the other calls here use 0.
        ASSERT_EQ(rsc.WriteSpriteResource(sprites.MakePattern(5, 3, 1), 2000), 1);
        ASSERT_EQ(rsc.RemoveResourceRange(kData, 3, 3), 0);
        oldContents = ContentsOf(rsc);
        // Taken before the close compacts the file, so the gap stays in it.
        snapshot = ReadBytes(Path());
        rsc.Close();
        // The close has just compacted the file, so the version with the gap is written back over
        // it. This has to follow Close, or the compaction would undo it.
        WriteBytes(Path(), snapshot);
        ASSERT_EQ(oldContents.size(), 3u);
    }

    fs::path Path() const { return folders.Root() / "data" / "zaravi" / "safe.rsc"; }

    // Built anew on each call, with sizes chosen around the gap of 30 bytes. The crash tests run
    // each operation alone on the snapshot; the batch test runs them in this order on one
    // container, where data 1 is first shrunk and later removed. The compaction needs the gap in
    // the snapshot, since a container with nothing to move is not written at all.
    std::vector<Operation> Operations()
    {
        return {
            {"add into the gap", [](CRscFile& r) { return r.AddResourceData("0123456789", 10, kData, 10); }},
            {"add at the end",
             [](CRscFile& r) {
                 // 100 bytes cannot fit the gap of 30, so this block has to go behind the others.
                 const Bytes big(100, 0x77);
                 return r.AddResourceData(big.data(), 100, kData, 11);
             }},
            {"add a handle",
             [](CRscFile& r) {
                 Handle h = NewHandle(25);
                 std::memset(DerefHandle(h), 0x66, 25);
                 int16_t result = r.AddResource(h, kData, 12);
                 // The container takes the handle over only when the add succeeds. After a refusal
                 // it still belongs to the caller, who has to dispose of it.
                 if (result != 0)
                     DisposeHandle(h);
                 return result;
             }},
            {"change to a smaller size",
             [](CRscFile& r) {
                 Handle h = r.GetResource(kData, 1);
                 // From 40 bytes down to 12. ChangedResource takes the new size and bytes from the
                 // handle, so both are set before the call.
                 SetHandleSize(h, 12);
                 std::memset(DerefHandle(h), 0x11, 12);
                 return r.ChangedResource(h);
             }},
            {"change to a larger size",
             [](CRscFile& r) {
                 Handle h = r.GetResource(kData, 2);
                 // From 20 bytes up to 90, more than the gap holds, so the block cannot simply
                 // grow into free space.
                 SetHandleSize(h, 90);
                 std::memset(DerefHandle(h), 0x22, 90);
                 return r.ChangedResource(h);
             }},
            {"remove", [](CRscFile& r) { return r.RemoveResource(r.GetResource(kData, 1)); }},
            {"remove a range", [](CRscFile& r) { return r.RemoveResourceRange(kData, 0, 100); }},
            {"replace the thumbnail",
             [this](CRscFile& r) {
                 // Turns the 1 for success into the 0 that the loops expect from an operation.
                 return static_cast<int16_t>(r.WriteSpriteResource(sprites.MakePattern(7, 2, 9), 2000) ? 0 : 1);
             }},
            {"compact", [](CRscFile& r) { return r.Compact(); }},
        };
    }

    // The file is the old one, byte for byte, and opens with the old contents.
    void ExpectOld(const std::string& what)
    {
        EXPECT_EQ(ReadBytes(Path()), snapshot) << what;
        CRscFile reader;
        // Opened read-only, which works while a writer still holds the file and leaves the file as
        // it is. An ASSERT that fails here ends this helper, not the calling test.
        ASSERT_EQ(reader.Open(2000, "safe.rsc", CRscFile::kUserFolder, 1), 0) << what;
        EXPECT_EQ(ContentsOf(reader), oldContents) << what;
    }

    testsupport::ScopedUserFolders folders;
    rsctest::FakeSprites sprites;
    Contents oldContents;
    Bytes snapshot;
};

TEST_F(RscCrashSafety, AFailureAtAnyStepLeavesTheOldContainer)
{
    // Two passes for each operation: the first lets it succeed and counts its steps, the second
    // repeats it once per step with that step failing. Starting from the same snapshot gives the
    // same numbering in both passes.
    for (const Operation& op : Operations()) {
        int total = 0;
        {
            WriteBytes(Path(), snapshot);
            CRscFile rsc;
            ASSERT_EQ(rsc.Open(2000, "safe.rsc", CRscFile::kUserFolder, 0), 0);
            // Installed after Open, so the steps of opening are not counted. It is also destroyed
            // before rsc, which keeps the close out of its reach.
            StepHook counter([](int) { return 0; });
            ASSERT_EQ(op.run(rsc), 0) << op.name;
            total = counter.steps;
            rsc.ReleaseAllResources();
        }
        // With a count of 0 the loop below would run no round and the test would pass without
        // testing.
        ASSERT_GT(total, 0) << op.name;
        for (int failAt = 1; failAt <= total; ++failAt) {
            const std::string what = std::string(op.name) + ", step " + std::to_string(failAt);
            WriteBytes(Path(), snapshot);
            CRscFile rsc;
            ASSERT_EQ(rsc.Open(2000, "safe.rsc", CRscFile::kUserFolder, 0), 0);
            {
                // Just this one step fails. Later ones go through, so whatever the container does
                // to tidy up after the failure can work.
                StepHook failing([failAt](int step) { return step == failAt ? EIO : 0; });
                EXPECT_NE(op.run(rsc), 0) << what;
            }
            ExpectOld(what);
            // The open container still describes the file: nothing was
            // half-taken into its map.
            rsc.ReleaseAllResources();
            // Handles the operation loaded or edited were released first, so the comparison does
            // not start from changed blocks in memory.
            EXPECT_EQ(ContentsOf(rsc), oldContents) << what;
            rsc.Close();
            CRscFile after;
            ASSERT_EQ(after.Open(2000, "safe.rsc", CRscFile::kUserFolder, 1), 0) << what;
            // The contents are compared once more after the close, this time without asking for
            // the same bytes.
            EXPECT_EQ(ContentsOf(after), oldContents) << what;
        }
    }
}

TEST_F(RscCrashSafety, ACrashAtAnyStepLeavesTheOldContainer)
{
    for (const Operation& op : Operations()) {
        // No count is needed beforehand: the loop ends when a child finishes its operation without
        // reaching step crashAt.
        for (int crashAt = 1;; ++crashAt) {
            WriteBytes(Path(), snapshot);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            // The child tells its outcome by exit code: 0 for stopped at the step, 1 for finished,
            // 2 for a container that did not open. It leaves through _exit, so no destructor
            // closes the container or removes the test folder that the parent still uses.
            if (child == 0) {
                CRscFile rsc;
                if (rsc.Open(2000, "safe.rsc", CRscFile::kUserFolder, 0) != 0)
                    ::_exit(2);
                platform::SetFileFaultHook([crashAt, steps = 0](platform::FileStep) mutable {
                    if (++steps == crashAt)
                        ::_exit(0); // the program ends here, in the middle of the change
                    return 0;
                });
                op.run(rsc);
                ::_exit(1); // the change went through before the step was reached
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            // A child killed by a signal has no exit code, and the checks below would mean
            // nothing.
            ASSERT_TRUE(WIFEXITED(status));
            ASSERT_NE(WEXITSTATUS(status), 2) << op.name;
            if (WEXITSTATUS(status) == 1) {
                // Finishing at crashAt 1 would mean that the hook was never called.
                EXPECT_GT(crashAt, 1) << op.name << " took no step at all";
                break; // every step has been tried
            }
            ExpectOld(std::string(op.name) + ", crash at step " + std::to_string(crashAt));
        }
    }
    // What the crashes left beside the file goes with the next writer's open.
    CRscFile writer;
    ASSERT_EQ(writer.Open(2000, "safe.rsc", CRscFile::kUserFolder, 0), 0);
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(Path().parent_path()))
        names.push_back(item.path().filename().string());
    // The writer is still open at this point, so its lock must not show up as a second file
    // either.
    EXPECT_EQ(names, std::vector<std::string>{"safe.rsc"});
}

TEST_F(RscCrashSafety, AFullDiskGetsOneCompactionAndARetry)
{
    {
        CRscFile rsc;
        ASSERT_EQ(rsc.Open(2000, "safe.rsc", CRscFile::kUserFolder, 0), 0);
        // The first step reports a full disk and the following ones work, so the add can succeed
        // only by trying again.
        StepHook once([](int step) { return step == 1 ? ENOSPC : 0; });
        const Bytes big(100, 0x77);
        ASSERT_EQ(rsc.AddResourceData(big.data(), 100, kData, 11), 0);
        // The retry wrote a compacted container: no gap is left.
        EXPECT_EQ(rsc.GetEntries()[0].offset, 16);
        // Data 1 ends at 16 + 40 = 56. Without the compaction data 2 would still start behind the
        // gap, at 86.
        EXPECT_EQ(rsc.GetEntries()[1].offset, 56);
        Contents expected = oldContents;
        expected[{kData, 11}] = big;
        EXPECT_EQ(ContentsOf(rsc), expected);
    }
    WriteBytes(Path(), snapshot);
    CRscFile rsc;
    ASSERT_EQ(rsc.Open(2000, "safe.rsc", CRscFile::kUserFolder, 0), 0);
    {
        // Now the retry fails as well. The caller must get the disk-full code, and the file must
        // stay untouched.
        StepHook always([](int) { return ENOSPC; });
        EXPECT_EQ(rsc.AddResourceData("abc", 3, kData, 12), platform::kFileDiskFull);
        EXPECT_EQ(rsc.Compact(), platform::kFileDiskFull);
    }
    ExpectOld("disk full");
}

} // namespace

// Every operation above in one batch: nothing reaches the disk before the
// commit, reads see the batch, and the commit writes all of it in one
// replace or, failing at any step, none of it.
TEST_F(RscCrashSafety, ABatchWritesEveryChangeAtOnceOrNone)
{
    // Without a batch, one operation after the other: what the batch must give.
    Contents expected;
    {
        WriteBytes(Path(), snapshot);
        CRscFile rsc;
        ASSERT_EQ(rsc.Open(2000, "safe.rsc", CRscFile::kUserFolder, 0), 0);
        for (const Operation& op : Operations()) {
            // Removing data 0 to 100 would take out the other data resources and hide their
            // changes. Without it the result has five entries: data 2 with 90 bytes, data 10, 11
            // and 12, and the new thumbnail.
            if (std::string(op.name) != "remove a range") {
                ASSERT_EQ(op.run(rsc), 0) << op.name;
            }
        }
        rsc.ReleaseAllResources();
        expected = ContentsOf(rsc);
    }
    // Leaves the batch open; the caller then commits it, abandons it or closes the container.
    const auto runBatch = [&](CRscFile& rsc) {
        EXPECT_EQ(rsc.BeginBatch(), 0);
        for (const Operation& op : Operations()) {
            if (std::string(op.name) != "remove a range") {
                EXPECT_EQ(op.run(rsc), 0) << op.name;
            }
        }
    };

    int total = 0;
    {
        WriteBytes(Path(), snapshot);
        CRscFile rsc;
        ASSERT_EQ(rsc.Open(2000, "safe.rsc", CRscFile::kUserFolder, 0), 0);
        StepHook counter([](int) { return 0; });
        runBatch(rsc);
        // Since the batch itself takes no step, the total read after the commit counts the commit
        // alone. The loops below rely on that when they install their hooks after runBatch.
        EXPECT_EQ(counter.steps, 0) << "a batch wrote before its commit";
        EXPECT_EQ(ReadBytes(Path()), snapshot);
        EXPECT_EQ(ContentsOf(rsc), expected) << "reads inside the batch";
        ASSERT_EQ(rsc.CommitBatch(), 0);
        total = counter.steps;
        EXPECT_FALSE(rsc.InBatch());
        rsc.ReleaseAllResources();
        EXPECT_EQ(ContentsOf(rsc), expected);
        const Bytes committed = ReadBytes(Path());
        rsc.Close();
        // Written compacted: the close has nothing left to do.
        EXPECT_EQ(ReadBytes(Path()), committed);
        CRscFile reader;
        ASSERT_EQ(reader.Open(2000, "safe.rsc", CRscFile::kUserFolder, 1), 0);
        EXPECT_EQ(ContentsOf(reader), expected);
    }
    ASSERT_GT(total, 0);
    for (int failAt = 1; failAt <= total; ++failAt) {
        const std::string what = "batch, step " + std::to_string(failAt);
        WriteBytes(Path(), snapshot);
        CRscFile rsc;
        ASSERT_EQ(rsc.Open(2000, "safe.rsc", CRscFile::kUserFolder, 0), 0);
        runBatch(rsc);
        {
            StepHook failing([failAt](int step) { return step == failAt ? EIO : 0; });
            EXPECT_NE(rsc.CommitBatch(), 0) << what;
        }
        ExpectOld(what);
        // A failed commit also drops the batch from memory: reads give the old contents again, not
        // the pending ones.
        EXPECT_EQ(ContentsOf(rsc), oldContents) << what;
        rsc.Close();
        // The close must not compact either, as the snapshot still has its gap.
        ExpectOld(what + ", after the close");
    }
    // Abandoned, or left open at the close: nothing written.
    for (bool abandon : {true, false}) {
        WriteBytes(Path(), snapshot);
        CRscFile rsc;
        ASSERT_EQ(rsc.Open(2000, "safe.rsc", CRscFile::kUserFolder, 0), 0);
        runBatch(rsc);
        if (abandon) {
            rsc.AbandonBatch();
            EXPECT_EQ(ContentsOf(rsc), oldContents);
        }
        // In the second round the batch is still open here, and closing must discard it, not
        // commit it.
        rsc.Close();
        ExpectOld(abandon ? "abandoned" : "closed in a batch");
    }
    // A killed program in the middle of the commit leaves the old or the new.
    for (int crashAt = 1; crashAt <= total; ++crashAt) {
        WriteBytes(Path(), snapshot);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            CRscFile rsc;
            if (rsc.Open(2000, "safe.rsc", CRscFile::kUserFolder, 0) != 0)
                ::_exit(2);
            runBatch(rsc);
            platform::SetFileFaultHook([crashAt, steps = 0](platform::FileStep) mutable {
                if (++steps == crashAt)
                    ::_exit(0);
                return 0;
            });
            rsc.CommitBatch();
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        // crashAt stays within the counted steps, so the child has to stop inside the commit. Exit
        // code 1 would mean that this commit took fewer steps than the counted one.
        ASSERT_EQ(WEXITSTATUS(status), 0) << crashAt;
        CRscFile reader;
        ASSERT_EQ(reader.Open(2000, "safe.rsc", CRscFile::kUserFolder, 1), 0);
        const Contents after = ContentsOf(reader);
        // Comparing whole contents rules out a mixture, such as the new data 10 beside the old
        // data 2.
        EXPECT_TRUE(after == oldContents || after == expected) << "crash at step " << crashAt;
    }
}

TEST_F(RscCrashSafety, BatchesAreRefusedWhereTheyCannotBeWritten)
{
    CRscFile closed;
    EXPECT_EQ(closed.BeginBatch(), rsc::kNotOpen);
    EXPECT_NE(closed.CommitBatch(), 0);
    CRscFile reader;
    ASSERT_EQ(reader.Open(2000, "safe.rsc", CRscFile::kUserFolder, 1), 0);
    EXPECT_EQ(reader.BeginBatch(), rsc::kNotWritable);
    CRscFile writer;
    // A new container under another name, with nothing in it.
    ASSERT_EQ(writer.Open(2000, "other.rsc", CRscFile::kUserFolder, 0), 0);
    ASSERT_EQ(writer.BeginBatch(), 0);
    EXPECT_NE(writer.BeginBatch(), 0) << "no batch inside a batch";
    // The refused second BeginBatch leaves the first batch open, and a batch without changes
    // commits without an error.
    EXPECT_EQ(writer.CommitBatch(), 0);
}
