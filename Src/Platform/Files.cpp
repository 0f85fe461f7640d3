#include "Platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace platform {

namespace {

// Opens a regular file for reading without blocking on a pipe in its place;
// -1 for anything else.
int OpenRegular(const std::filesystem::path& path, struct stat& st)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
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

    std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::string name = ".";
    name += path.filename().string();
    name += ".XXXXXX";
    std::string pattern = (folder / name).string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return WriteResult::Failed;
    bool ok = ::fchmod(fd, mode) == 0;
    const auto* p = static_cast<const uint8_t*>(data);
    size_t left = size;
    while (ok && left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(pattern.c_str(), path.c_str()) == 0)
        return WriteResult::Ok;
    ::unlink(pattern.c_str());
    return WriteResult::Failed;
}

} // namespace platform
