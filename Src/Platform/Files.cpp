#include "Platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace platform {

namespace {

// Opens a regular file for reading without blocking on a pipe in its place;
// -1 for anything else, with errno telling why (EINVAL: not a regular file).
int OpenRegular(const std::filesystem::path& path, struct stat& st)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    bool stated = ::fstat(fd, &st) == 0;
    if (!stated || !S_ISREG(st.st_mode)) {
        int error = stated ? EINVAL : errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool WriteAll(int fd, const uint8_t* p, size_t left)
{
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
    std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::string name = ".";
    name += path.filename().string();
    name += ".XXXXXX";
    std::string pattern = (folder / name).string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return errno ? errno : EIO;
    int error = 0;
    auto failed = [&error] {
        if (error == 0)
            error = errno ? errno : EIO;
    };
    if (::fchmod(fd, mode) != 0 || !fill(fd) || ::fsync(fd) != 0)
        failed();
    if (::close(fd) != 0)
        failed();
    if (error == 0 && ::rename(pattern.c_str(), path.c_str()) == 0)
        return 0;
    failed();
    ::unlink(pattern.c_str());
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

} // namespace

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::filesystem::path& path, size_t maxBytes)
{
    struct stat st {};
    int fd = OpenRegular(path, st);
    if (fd < 0)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    bool ok = static_cast<uint64_t>(st.st_size) <= maxBytes;
    if (ok) {
        bytes.reserve(static_cast<size_t>(st.st_size));
        // One byte more than allowed tells a file that grew past the limit.
        ok = ReadUpTo(fd, bytes, maxBytes + 1) && bytes.size() <= maxBytes;
    }
    ::close(fd);
    if (!ok)
        return std::nullopt;
    return bytes;
}

std::optional<std::vector<uint8_t>> ReadFileStart(const std::filesystem::path& path, size_t count)
{
    struct stat st {};
    int fd = OpenRegular(path, st);
    if (fd < 0)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    // A read error part-way gives what was read, like a short file.
    size_t expected = static_cast<uint64_t>(st.st_size) < count ? static_cast<size_t>(st.st_size) : count;
    bytes.reserve(expected);
    ReadUpTo(fd, bytes, count);
    ::close(fd);
    return bytes;
}

WriteResult WriteFileAtomically(const std::filesystem::path& path, const void* data, size_t size, unsigned mode)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), W_OK) != 0)
        return WriteResult::ReadOnly;

    int error = ReplaceFile(path, mode, [&](int fd) { return WriteAll(fd, static_cast<const uint8_t*>(data), size); });
    return error == 0 ? WriteResult::Ok : WriteResult::Failed;
}

int CopyFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to, unsigned mode)
{
    struct stat st {};
    int in = OpenRegular(from, st);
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

} // namespace platform
