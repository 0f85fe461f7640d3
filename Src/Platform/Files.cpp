// SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <random>
#include <set>

#include "Platform/BinaryFile.h"
#include "Platform/OneLine.h"
#include "Platform/Paths.h"
#include "Platform/Trace.h"

namespace platform {

namespace {

// Leftovers younger than this may belong to a write that has made its file
// but not yet locked it.
constexpr time_t kStaleAfterSeconds = 2;
// mkstemp's six characters.
constexpr size_t kUniqueLength = 6;
// What marks a new file as this program's own, between the target's name
// and the unique part.
constexpr char kMark[] = ".zaravi-";
constexpr size_t kMarkLength = sizeof kMark - 1;

// A step a test makes fail fails as the system would: errno tells why.
bool Fails(FileStep step)
{
    if (int error = InjectedFileFault(step)) {
        errno = error;
        return true;
    }
    return false;
}

bool WriteAll(int fd, const uint8_t* p, size_t left)
{
    if (Fails(FileStep::Write))
        return false;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// Fills a new file beside `path` through `fill` (given its descriptor; false
// on a failure, with errno set), flushes it to the disk and renames it over
// `path`. 0 when done, else the errno of the step that failed; the new file
// is removed then and `path` stays as it was.
template <typename Fill>
int ReplaceFile(const std::filesystem::path& path, unsigned mode, Fill&& fill)
{
    // A run killed in the middle of an earlier write of this file left its
    // new file behind: it goes as the settings' leftovers do.
    RemoveStaleWritesOnce(path);
    std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::string pattern = (folder / TemporaryNameFor(path.filename().string())).string();
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return errno ? errno : EIO;
    // Held until the new file is renamed or removed: a later run that finds
    // the file unlocked knows its writer is gone. Where locks are not
    // supported the write goes on all the same.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EINTR) {
    }
    int error = 0;
    auto failed = [&error] {
        if (error == 0)
            error = errno ? errno : EIO;
    };
    if (::fchmod(fd, mode) != 0 || !fill(fd) || Fails(FileStep::Flush) || ::fsync(fd) != 0)
        failed();
    if (error == 0 && (Fails(FileStep::Rename) || ::rename(pattern.c_str(), path.c_str()) != 0))
        failed();
    if (error != 0)
        ::unlink(pattern.c_str());
    // Closed only now, so the lock lasts until the name is gone. The data
    // was flushed to the disk before the rename.
    ::close(fd);
    return error;
}

// Appends until `count` bytes or the end of the file; false on a read
// error (what was read so far stays in `bytes`).
bool ReadUpTo(int fd, std::vector<uint8_t>& bytes, size_t count)
{
    uint8_t buffer[8192];
    while (bytes.size() < count) {
        size_t want = count - bytes.size() < sizeof buffer ? count - bytes.size() : sizeof buffer;
        ssize_t n = ::read(fd, buffer, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return true;
}

void SetError(int* error, int value)
{
    if (error)
        *error = value;
}

bool IsUniqueChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A regular file of this user's that no write has touched for a while.
bool LooksAbandoned(const struct stat& st)
{
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_mtime + kStaleAfterSeconds <= std::time(nullptr);
}

// Removes `name` in the folder open at `dirFd` when it is a leftover nobody
// writes any more. Everything is asked of the folder's descriptor and of
// the file's own, never of a path, so a name swapped meanwhile (a link put
// in its place, another file renamed over it) is not what gets removed.
bool RemoveIfStaleAt(int dirFd, const char* name)
{
    // Looked at before it is opened: a device or pipe of that name is never
    // even opened.
    struct stat seen {};
    if (::fstatat(dirFd, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !LooksAbandoned(seen))
        return false;
    int fd;
    do {
        fd = ::openat(dirFd, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    struct stat held {};
    bool stale = ::fstat(fd, &held) == 0 && SameFile(held, seen) && LooksAbandoned(held);
    if (stale) {
        int rc;
        while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        // Only a lock refused because someone holds it means a live write;
        // a file system without locks falls back on the age alone.
        stale = rc == 0 || errno != EWOULDBLOCK;
    }
    // Still holding the lock, so no writer can take the name meanwhile; and
    // the name must still be the file that was opened and looked at.
    struct stat now {};
    bool removed = stale && ::fstatat(dirFd, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(now, held) &&
                   ::unlinkat(dirFd, name, 0) == 0;
    ::close(fd);
    return removed;
}

using TargetFilter = std::function<bool(const std::string&)>;

// Opens the folder `name` below the one open at `dirFd` for the sweep to go
// on in: only a real folder of this user's, never a link. -1 otherwise.
int OpenSubfolder(int dirFd, const char* name)
{
    int fd;
    do {
        fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Removes the stale temporaries whose target `ours` accepts in the folder
// open at `dirFd` (taken over: closed before the return), `shown` being its
// name for the trace; with `depth` > 0 also in the subfolders OpenSubfolder
// opens, `depth` levels down. Each entry read costs one of `budget`, when
// given; none is read once it is spent.
size_t SweepFolder(int dirFd, const std::string& shown, const TargetFilter& ours, int depth, size_t* budget)
{
    DIR* listing = ::fdopendir(dirFd);
    if (!listing) {
        ::close(dirFd);
        return 0;
    }
    std::vector<std::string> candidates;
    std::vector<std::string> folders;
    while (budget == nullptr || *budget > 0) {
        const dirent* entry = ::readdir(listing);
        if (!entry)
            break;
        if (budget)
            --*budget;
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        std::optional<std::string> target = TargetOfTemporary(name);
        if (target && ours(*target))
            candidates.push_back(name);
        else if (depth > 0 && (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN))
            folders.push_back(name);
    }
    const int fd = ::dirfd(listing);
    size_t removed = 0;
    for (const std::string& name : candidates) {
        if (RemoveIfStaleAt(fd, name.c_str())) {
            Trace("Removed %s/%s, left by an interrupted write\n", shown.c_str(), name.c_str());
            ++removed;
        }
    }
    for (const std::string& name : folders) {
        if (budget && *budget == 0)
            break;
        const int below = OpenSubfolder(fd, name.c_str());
        if (below >= 0)
            removed += SweepFolder(below, shown + "/" + name, ours, depth - 1, budget);
    }
    ::closedir(listing);
    return removed;
}

// "name/" would follow a link called name.
std::string WithoutTrailingSlashes(std::string dir)
{
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

// Opens one of the program's own folders for its clean-up: only a real
// folder of this user's, never a link (a data folder pointed at the home
// folder, or at a disk of labs, leads to files that are not the program's,
// and a folder of another user's is not this run's to clear). -1 otherwise;
// `refusal`, when given, then says why where there is something to say (a
// missing folder, or no folder, says nothing).
int OpenOwnFolder(const std::string& dir, const char** refusal)
{
    int fd;
    do {
        fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    const char* why = nullptr;
    struct stat st {};
    if (fd < 0) {
        if (::lstat(dir.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            why = "is a symbolic link";
    } else if (const bool known = ::fstat(fd, &st) == 0; !known || st.st_uid != ::geteuid()) {
        if (known)
            why = "is not this user's";
        ::close(fd);
        fd = -1;
    }
    if (refusal)
        *refusal = why;
    return fd;
}

// A folder as one spelling: absolute, without "." and "..", without a
// slash at the end.
std::filesystem::path Normalised(const std::filesystem::path& folder)
{
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
    return WithoutTrailingSlashes((ec ? folder : absolute).lexically_normal().string());
}

// A folder inside one of the program's own: that folder, and the names
// that lead from there down to it.
struct PlaceInOwnFolder {
    std::string root;
    std::vector<std::string> below;
};

// Where `folder` lies in the program's own folders, counted from the
// innermost of the settings and data folders that holds it. Nothing for a
// folder outside both.
std::optional<PlaceInOwnFolder> PlaceInOwnFolders(const std::filesystem::path& folder)
{
    const std::filesystem::path where = Normalised(folder);
    std::optional<PlaceInOwnFolder> place;
    for (const std::filesystem::path& own : {ConfigFolder(), DataFolder()}) {
        const std::filesystem::path root = Normalised(own);
        const std::filesystem::path relative = where.lexically_relative(root);
        if (relative.empty() || *relative.begin() == "..")
            continue;
        PlaceInOwnFolder found{root.string(), {}};
        for (const std::filesystem::path& name : relative)
            if (name != "." && !name.empty())
                found.below.push_back(name.string());
        if (!place || found.below.size() < place->below.size())
            place = std::move(found);
    }
    return place;
}

// Goes down from the folder open at `fd` (taken over) through `names` as
// the start sweep would: only into real folders of this user's. The last
// one's descriptor, or -1 where the way stops.
int OpenDownTo(int fd, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        if (fd < 0)
            break;
        const int below = OpenSubfolder(fd, name.c_str());
        ::close(fd);
        fd = below;
    }
    return fd;
}

} // namespace

int OpenFolderForCleanUp(const std::filesystem::path& folder)
{
    const std::filesystem::path dir = folder.empty() ? std::filesystem::path(".") : folder;
    // In the settings and data folders only what the start sweep would
    // reach is cleared: a linked or foreign folder there is not looked in,
    // though the write itself still goes where its path leads.
    if (const std::optional<PlaceInOwnFolder> place = PlaceInOwnFolders(dir))
        return OpenDownTo(OpenOwnFolder(place->root, nullptr), place->below);
    // Elsewhere the folder a writer writes in, through a link or not: what
    // it takes there carries the writer's own mark.
    int fd;
    do {
        fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int OpenFileForReading(const std::filesystem::path& path, uint64_t* size)
{
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat st {};
    bool stated = ::fstat(fd, &st) == 0;
    if (!stated || !S_ISREG(st.st_mode)) {
        int error = stated ? EINVAL : errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    // Reads of a regular file never wait anyway; the flag goes so that the
    // descriptor behaves like any other.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (size)
        *size = static_cast<uint64_t>(st.st_size);
    return fd;
}

bool IsMissingFileError(int error) { return error == ENOENT || error == ENOTDIR; }

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::filesystem::path& path, size_t maxBytes, int* error)
{
    uint64_t size = 0;
    int fd = OpenFileForReading(path, &size);
    if (fd < 0) {
        SetError(error, errno ? errno : EIO);
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    int why = 0;
    if (size > maxBytes) {
        why = EFBIG;
    } else {
        bytes.reserve(static_cast<size_t>(size));
        // One byte more than allowed tells a file that grew past the limit.
        if (!ReadUpTo(fd, bytes, maxBytes + 1))
            why = errno ? errno : EIO;
        else if (bytes.size() > maxBytes)
            why = EFBIG;
    }
    ::close(fd);
    SetError(error, why);
    if (why != 0)
        return std::nullopt;
    return bytes;
}

std::optional<std::vector<uint8_t>> ReadFileStart(const std::filesystem::path& path, size_t count, int* error)
{
    uint64_t size = 0;
    int fd = OpenFileForReading(path, &size);
    if (fd < 0) {
        SetError(error, errno ? errno : EIO);
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    // A read error part-way gives what was read, like a short file.
    bytes.reserve(size < count ? static_cast<size_t>(size) : count);
    ReadUpTo(fd, bytes, count);
    ::close(fd);
    SetError(error, 0);
    return bytes;
}

WriteResult WriteFileAtomically(const std::filesystem::path& path, const void* data, size_t size, unsigned mode,
                                int* error)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), W_OK) != 0) {
        if (error)
            *error = EACCES;
        return WriteResult::ReadOnly;
    }

    int cause = ReplaceFile(path, mode, [&](int fd) { return WriteAll(fd, static_cast<const uint8_t*>(data), size); });
    if (error)
        *error = cause;
    return cause == 0 ? WriteResult::Ok : WriteResult::Failed;
}

int CopyFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to, unsigned mode)
{
    int in = OpenFileForReading(from);
    if (in < 0)
        return errno ? errno : EIO;
    int error = ReplaceFile(to, mode, [in](int out) {
        uint8_t buffer[65536];
        for (;;) {
            ssize_t n = ::read(in, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return n == 0;
            if (!WriteAll(out, buffer, static_cast<size_t>(n)))
                return false;
        }
    });
    ::close(in);
    return error;
}

std::string TemporaryNameFor(const std::string& target) { return "." + target + kMark + "XXXXXX"; }

int ProbeWritesIn(const std::filesystem::path& folder)
{
    int dirFd;
    do {
        dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (dirFd < 0 && errno == EINTR);
    if (dirFd < 0)
        return errno ? errno : ENOENT;
    // A name of the writers' own, so that a probe a killed start left goes
    // with the next start's sweep; made only where nothing is, and never
    // through a link put in its place.
    std::random_device draw;
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name;
    int fd = -1;
    int error = EEXIST;
    for (int attempt = 0; attempt < 32 && fd < 0 && error == EEXIST; ++attempt) {
        name = TemporaryNameFor("probe");
        for (size_t i = name.size() - kUniqueLength; i < name.size(); ++i)
            name[i] = kLetters[draw() % (sizeof kLetters - 1)];
        fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        error = fd < 0 ? errno : 0;
        if (fd < 0 && error == EINTR)
            error = EEXIST;
    }
    if (fd < 0) {
        ::close(dirFd);
        return error ? error : EACCES;
    }
    // An empty file takes no block: a full disk allows it. A block of
    // bytes, on the disk, is what the first save meets.
    const std::vector<uint8_t> block(4096, 0);
    errno = 0;
    if (!WriteAll(fd, block.data(), block.size()) || Fails(FileStep::Flush) || ::fsync(fd) != 0)
        error = errno ? errno : EIO;
    if (::close(fd) != 0 && error == 0)
        error = errno ? errno : EIO;
    ::unlinkat(dirFd, name.c_str(), 0);
    ::close(dirFd);
    return error;
}

std::optional<std::string> TargetOfTemporary(const std::string& name)
{
    const size_t fixed = 1 + kMarkLength + kUniqueLength; // the dot, the mark and the unique part
    if (name.size() <= fixed || name[0] != '.' ||
        name.compare(name.size() - kUniqueLength - kMarkLength, kMarkLength, kMark) != 0)
        return std::nullopt;
    for (size_t i = name.size() - kUniqueLength; i < name.size(); ++i)
        if (!IsUniqueChar(name[i]))
            return std::nullopt;
    return name.substr(1, name.size() - fixed);
}

size_t RemoveStaleWrites(const std::filesystem::path& folder, const std::function<bool(const std::string&)>& ours)
{
    const int fd = OpenFolderForCleanUp(folder);
    if (fd < 0)
        return 0;
    return SweepFolder(fd, folder.empty() ? std::string(".") : folder.string(), ours, 0, nullptr);
}

void RemoveStaleWritesOnce(const std::filesystem::path& path)
{
    // Never destroyed: the program's static application objects write their
    // settings from their destructors, which run after function statics
    // made later than them are gone.
    static auto* guard = new std::mutex;
    static auto* done = new std::set<std::string>;
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    {
        std::lock_guard<std::mutex> lock(*guard);
        if (!done->insert((ec ? path : absolute).lexically_normal().string()).second)
            return;
    }
    const std::string target = path.filename().string();
    if (target.empty())
        return;
    RemoveStaleWrites(path.has_parent_path() ? path.parent_path() : std::filesystem::path("."),
                      [&target](const std::string& name) { return name == target; });
}

size_t SweepStaleWrites(const std::filesystem::path& folder, int depth, size_t limit)
{
    const std::string dir = WithoutTrailingSlashes(folder.string());
    if (dir.empty())
        return 0;
    const char* refusal = nullptr;
    const int fd = OpenOwnFolder(dir, &refusal);
    if (refusal) {
        const std::string line = OneLine(dir + " " + refusal + ", so what interrupted writes left there is not looked for");
        std::fprintf(stderr, "zaravi: %s\n", line.c_str());
        std::fflush(stderr);
    }
    if (fd < 0)
        return 0;
    size_t budget = limit;
    return SweepFolder(fd, dir, [](const std::string&) { return true; }, depth, &budget);
}

std::vector<FolderEntry> ListFolder(const std::filesystem::path& folder, size_t limit, bool* truncated,
                                    int* error)
{
    std::vector<FolderEntry> entries;
    if (truncated)
        *truncated = false;
    if (error)
        *error = 0;
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        if (error)
            *error = errno;
        return entries;
    }
    const int dirFd = dirfd(dir);
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.')
            continue;
        // fstatat follows a link; a pipe, device or socket is no choice.
        struct stat info {};
        if (fstatat(dirFd, name, &info, 0) != 0)
            continue;
        const bool isFolder = S_ISDIR(info.st_mode);
        if (!isFolder && !S_ISREG(info.st_mode))
            continue;
        if (entries.size() >= limit) {
            if (truncated)
                *truncated = true;
            break;
        }
        entries.push_back({name, isFolder});
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        if (a.folder != b.folder)
            return a.folder;
        return a.name < b.name;
    });
    return entries;
}

} // namespace platform
