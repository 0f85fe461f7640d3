// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file opened for reading and writing at any offset, as the resource
// container needs it: failures come back as the file-error causes the
// engine reports (13 for a full disk), a read-write opener can lock the
// file against every other read-write opener, and the whole file can be
// replaced in one crash-safe step.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace platform {

// The causes a failed file operation reports, in the numbering the engine's
// callers compare with.
enum FileCause : int {
    kFileOk = 0,
    kFileGeneric = 1,
    kFileNotFound = 2,
    kFileBadPath = 3,
    kFileTooManyOpen = 4,
    kFileAccessDenied = 5,
    kFileInvalid = 6,
    kFileBadSeek = 9,
    kFileHardIo = 10,
    kFileSharingViolation = 11,
    kFileLockViolation = 12,
    kFileDiskFull = 13,
};

// The cause of a system error number.
int FileCauseOfErrno(int error);

class BinaryFile {
public:
    enum class Access { Read, ReadWrite };

    BinaryFile() = default;
    ~BinaryFile();
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    // Opens a regular file. For reading it is never created. For read-write,
    // `create` makes a missing file (empty), and `lock` holds the file
    // against every other locking opener, in this program or another, until
    // it is closed: a file held elsewhere gives kFileSharingViolation, and
    // the new files of a Replace that a crash cut short are removed.
    // 0 or a cause.
    int Open(const std::filesystem::path& path, Access access, bool create, bool lock);
    bool IsOpen() const { return mFd >= 0; }
    // Opened for writing and the file is not marked read-only.
    bool IsWritable() const { return mFd >= 0 && mWritable; }
    // This open created the file.
    bool WasCreated() const { return mCreated; }
    const std::filesystem::path& Path() const { return mPath; }

    // Reads up to `count` bytes at `offset`; `*got` tells how many (fewer
    // at the end of the file is no error). 0 or a cause.
    int ReadAt(int64_t offset, void* buffer, size_t count, size_t* got);
    // Writes all `count` bytes at `offset`. 0 or a cause.
    int WriteAt(int64_t offset, const void* data, size_t count);
    int Length(int64_t* length);
    int SetLength(int64_t length);
    // Flushes the file's data to the disk.
    int Flush();
    // 0 or a cause; the object is closed afterwards either way.
    int Close();

    // Replaces the whole file: `fill` writes the new contents into a new
    // file beside this one (through the file it is given; it returns 0 or a
    // cause), which is then flushed to the disk and renamed over this file's
    // path, with this file's permissions. From then on this object reads and
    // writes the new file, still locked when it was. On any failure the new
    // file is removed and the old one, and this object, stay as they were.
    // A symbolic link in the file's place is replaced, not followed.
    // 0 or a cause.
    int Replace(const std::function<int(BinaryFile& target)>& fill);

private:
    int mFd = -1;
    bool mWritable = false;
    bool mLocked = false;
    bool mCreated = false;
    unsigned mMode = 0644;
    std::filesystem::path mPath;
};

// For tests: consulted before every write, length change, flush and rename
// a BinaryFile or a whole-file writer of Files.h makes (and the write and
// flush of the folder check ProbeWritesIn); a non-zero system
// error number makes that step fail with it, as a full disk or a failing
// drive would. An empty function removes the hook. Returns the previous one.
enum class FileStep { Write, SetLength, Flush, Rename };
using FileFaultHook = std::function<int(FileStep step)>;
FileFaultHook SetFileFaultHook(FileFaultHook hook);
// The error the hook makes the step fail with, 0 when it may go ahead.
int InjectedFileFault(FileStep step);

} // namespace platform
