// SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform/BinaryFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Files.h"

namespace platform {
namespace {

// Reads, writes and replaces a regular file through a POSIX descriptor, turning each failure into
// one of the engine's cause numbers. Open gets the descriptor, takes the lock if asked and only
// then clears leftovers; the offset calls work on that descriptor until Close. Replace fills a
// second BinaryFile beside the first, flushes it, renames it over the path and takes over its
// descriptor. Writes, length changes, flushes and renames first ask one process-wide hook, so a
// test can make any of those steps fail.
FileFaultHook& Hook()
{
    static FileFaultHook hook;
    return hook;
}

int Injected(FileStep step) { return InjectedFileFault(step); }

// An errno of 0 is read as EIO, because FileCauseOfErrno(0) is kFileOk and a failed call must not
// come back as success.
int LastCause() { return FileCauseOfErrno(errno ? errno : EIO); }

// Opens for reading and writing without blocking on a pipe in the file's
// place, then refuses anything that is not a regular file. (Files only
// read go through OpenFileForReading.)
int OpenRegularForWriting(const std::filesystem::path& path, int flags, struct stat& st)
{
    int fd = ::open(path.c_str(), O_RDWR | flags | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int error = S_ISREG(st.st_mode) ? errno : EINVAL;
        ::close(fd);
        // close may change errno, so the reason for the refusal is put back for the caller's
        // LastCause.
        errno = error;
        return -1;
    }
    // O_NONBLOCK was wanted only for the open itself; the descriptor goes on without it.
    int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0)
        ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

// A crash in the middle of a Replace leaves its new file (named by
// TemporaryNameFor) behind. Whoever holds the lock is the only one who
// could be writing one, so at that moment every such file is left over and
// can go: only regular files of this user's, looked at and removed through
// the folder's descriptor, so that nothing put in a name's place meanwhile
// is taken instead; and in the settings and data folders only where the
// start sweep would look.
void RemoveLeftovers(const std::filesystem::path& path)
{
    const std::string target = path.filename().string();
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    const int dirFd = OpenFolderForCleanUp(folder);
    if (dirFd < 0)
        return;
    // On success the listing owns dirFd and closedir closes it, so dirFd stays usable for the loop
    // below. On failure it is still ours to close.
    DIR* listing = ::fdopendir(dirFd);
    if (!listing) {
        ::close(dirFd);
        return;
    }
    // Names are gathered first and removed afterwards, so the folder does not change under
    // readdir.
    std::vector<std::string> leftovers;
    while (const dirent* entry = ::readdir(listing)) {
        const std::optional<std::string> of = TargetOfTemporary(entry->d_name);
        // The lock covers this one target, so new files meant for other targets in the folder are
        // left alone.
        if (of && *of == target)
            leftovers.push_back(entry->d_name);
    }
    for (const std::string& name : leftovers) {
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid())
            ::unlinkat(dirFd, name.c_str(), 0);
    }
    ::closedir(listing);
}

// Makes a rename in the folder itself durable, which flushing the file does not do. Failure is
// ignored: by then the rename has taken place and cannot be reported as undone.
void SyncFolder(const std::filesystem::path& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

int FileCauseOfErrno(int error)
{
    switch (error) {
    case 0: return kFileOk;
    case ENOENT: return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kFileBadPath;
    case EMFILE:
    case ENFILE: return kFileTooManyOpen;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: return kFileAccessDenied;
    case EISDIR:
    case EINVAL: return kFileInvalid;
    case ESPIPE:
    case EOVERFLOW: return kFileBadSeek;
    case EIO: return kFileHardIo;
    // What flock with LOCK_NB gives when another opener holds the file.
    case EWOULDBLOCK: return kFileSharingViolation;
    case ENOLCK: return kFileLockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kFileDiskFull;
    // Unlisted errors still give a non-zero cause, so callers see a failure.
    default: return kFileGeneric;
    }
}

FileFaultHook SetFileFaultHook(FileFaultHook hook)
{
    FileFaultHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

int InjectedFileFault(FileStep step)
{
    const FileFaultHook& hook = Hook();
    return hook ? hook(step) : 0;
}

BinaryFile::~BinaryFile() { Close(); }

int BinaryFile::Open(const std::filesystem::path& path, Access access, bool create, bool lock)
{
    // The object can be opened again without an explicit Close; if this open fails, it is left
    // closed.
    Close();
    const bool write = access == Access::ReadWrite;
    // A file replaced by another opener between our open and our lock is
    // no longer the file at the path: open again, a few times at most.
    for (int attempt = 0; attempt < 8; ++attempt) {
        struct stat st {};
        bool created = false;
        int fd = -1;
        if (write && create) {
            // O_EXCL makes success mean that this call created the file. EEXIST falls back to a
            // plain open, with `created` left false.
            fd = OpenRegularForWriting(path, O_CREAT | O_EXCL, st);
            created = fd >= 0;
            if (fd < 0 && errno == EEXIST)
                fd = OpenRegularForWriting(path, 0, st);
        } else if (write) {
            fd = OpenRegularForWriting(path, 0, st);
        } else {
            fd = OpenFileForReading(path);
            if (fd >= 0 && ::fstat(fd, &st) != 0) {
                const int error = errno;
                ::close(fd);
                errno = error;
                fd = -1;
            }
        }
        if (fd < 0)
            return LastCause();
        if (write && lock) {
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                int error = errno;
                ::close(fd);
                return FileCauseOfErrno(error);
            }
            struct stat now {};
            // The lock belongs to the opened inode, not to the name. If a Replace has renamed
            // another file into place, device or inode differ and this lock would guard a file
            // nobody can reach by the path.
            if (::stat(path.c_str(), &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev) {
                ::close(fd);
                continue;
            }
        }
        if (write && lock)
            RemoveLeftovers(path);
        mFd = fd;
        // Any one write bit is enough: mode 0444 gives false, 0644 gives true.
        mWritable = write && (st.st_mode & 0222) != 0;
        mLocked = write && lock;
        mCreated = created;
        // Kept for Replace, which gives the new file the same permission bits.
        mMode = st.st_mode & 07777;
        mPath = path;
        return kFileOk;
    }
    return kFileSharingViolation;
}

int BinaryFile::ReadAt(int64_t offset, void* buffer, size_t count, size_t* got)
{
    *got = 0;
    if (mFd < 0)
        return kFileInvalid;
    if (offset < 0)
        return kFileBadSeek;
    auto* p = static_cast<uint8_t*>(buffer);
    // pread may return less than asked, so the loop runs until the buffer is full or the file
    // ends. With 100 bytes in the file, offset 90 and count 20, it reads 10, then 0, and returns
    // kFileOk with *got at 10. After an error, *got still counts what was read before it.
    while (*got < count) {
        ssize_t n = ::pread(mFd, p + *got, count - *got, static_cast<off_t>(offset + static_cast<int64_t>(*got)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return LastCause();
        if (n == 0)
            break;
        *got += static_cast<size_t>(n);
    }
    return kFileOk;
}

int BinaryFile::WriteAt(int64_t offset, const void* data, size_t count)
{
    if (mFd < 0)
        return kFileInvalid;
    if (offset < 0)
        return kFileBadSeek;
    // Asked once per call, before the first byte, so an injected fault leaves the file untouched.
    // A real error part way leaves the bytes already written.
    if (int error = Injected(FileStep::Write))
        return FileCauseOfErrno(error);
    auto* p = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::pwrite(mFd, p + done, count - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (n < 0 && errno == EINTR)
            continue;
        // No progress counts as a full disk; retrying on 0 could loop forever.
        if (n <= 0)
            return n == 0 ? kFileDiskFull : LastCause();
        done += static_cast<size_t>(n);
    }
    return kFileOk;
}

int BinaryFile::Length(int64_t* length)
{
    *length = 0;
    if (mFd < 0)
        return kFileInvalid;
    struct stat st {};
    if (::fstat(mFd, &st) != 0)
        return LastCause();
    *length = st.st_size;
    return kFileOk;
}

int BinaryFile::SetLength(int64_t length)
{
    if (mFd < 0)
        return kFileInvalid;
    if (length < 0)
        return kFileBadSeek;
    if (int error = Injected(FileStep::SetLength))
        return FileCauseOfErrno(error);
    while (::ftruncate(mFd, static_cast<off_t>(length)) != 0) {
        if (errno != EINTR)
            return LastCause();
    }
    return kFileOk;
}

int BinaryFile::Flush()
{
    if (mFd < 0)
        return kFileInvalid;
    if (int error = Injected(FileStep::Flush))
        return FileCauseOfErrno(error);
    return ::fsync(mFd) == 0 ? kFileOk : LastCause();
}

int BinaryFile::Close()
{
    if (mFd < 0)
        return kFileOk;
    int result = ::close(mFd) == 0 ? kFileOk : LastCause();
    // The descriptor is forgotten even when close reports an error, so its number, which may be
    // reused, is not closed twice.
    mFd = -1;
    mWritable = mLocked = mCreated = false;
    return result;
}

int BinaryFile::Replace(const std::function<int(BinaryFile& target)>& fill)
{
    if (mFd < 0)
        return kFileInvalid;
    if (!mWritable)
        return kFileAccessDenied;
    // The new file must be in the same folder, since rename works only within one file system. A
    // bare file name has no parent and uses the current folder.
    const std::filesystem::path folder = mPath.has_parent_path() ? mPath.parent_path() : std::filesystem::path(".");
    std::string pattern = (folder / TemporaryNameFor(mPath.filename().string())).string();
    // mkostemp writes the chosen name into pattern, which the rename and unlink below rely on.
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return LastCause();

    BinaryFile target;
    target.mFd = fd;
    target.mWritable = true;
    target.mPath = pattern;
    int result = kFileOk;
    // mkostemp creates the file with mode 0600, hence the fchmod. The lock is taken before the
    // rename, so other lockers never find an unlocked new file at the path.
    if (::fchmod(fd, mMode) != 0 || (mLocked && ::flock(fd, LOCK_EX | LOCK_NB) != 0))
        result = LastCause();
    if (result == kFileOk)
        result = fill(target);
    // The contents must reach the disk before the name points to them, or a crash could leave an
    // incomplete file at the path. `fill` must leave target open: Flush on a closed one gives
    // kFileInvalid and the replacement is dropped.
    if (result == kFileOk)
        result = target.Flush();
    if (result == kFileOk) {
        if (int error = Injected(FileStep::Rename))
            result = FileCauseOfErrno(error);
        else if (::rename(pattern.c_str(), mPath.c_str()) != 0)
            result = LastCause();
    }
    if (result != kFileOk) {
        ::unlink(pattern.c_str());
        return result; // target closes the new file
    }
    SyncFolder(folder);
    ::close(mFd);
    // The new descriptor brings its own lock along, and mPath already names the new file. Setting
    // target to -1 keeps its destructor from closing what this object now uses.
    mFd = target.mFd;
    target.mFd = -1;
    return kFileOk;
}

} // namespace platform
