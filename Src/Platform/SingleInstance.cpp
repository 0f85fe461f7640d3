// SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Platform/Paths.h"
#include "Platform/Trace.h"

namespace platform {

SingleInstanceLock::SingleInstanceLock(const std::string& name)
{
    std::string safe;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        safe += ok ? c : '_';
    }
    if (safe.empty())
        safe = "lab";
    std::filesystem::path folder = RuntimeFolder();
    if (!folder.empty())
        mPath = folder / ("zaravi-" + safe + ".lock");
}

SingleInstanceLock::~SingleInstanceLock() { Release(); }

SingleInstanceLock::Result SingleInstanceLock::TryAcquire()
{
    if (mFd >= 0)
        return Result::Acquired;
    if (mPath.empty()) {
        Trace("No private folder for the instance lock\n");
        return Result::Unsafe;
    }
    // Not through a link, and never waiting on a pipe put in its place.
    int fd;
    do {
        fd = ::open(mPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        Trace("Could not open the instance lock %s (errno %d)\n", mPath.c_str(), errno);
        return Result::Unsafe;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        Trace("The instance lock %s is not our own file\n", mPath.c_str());
        ::close(fd);
        return Result::Unsafe;
    }
    int rc;
    while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK)
            return Result::HeldElsewhere;
        Trace("Could not take the instance lock (errno %d)\n", err);
        return Result::Unsafe;
    }
    mFd = fd;
    return Result::Acquired;
}

void SingleInstanceLock::Release()
{
    if (mFd >= 0) {
        // The file stays: removing it would let a third copy lock a new file
        // while a second still waits on the old one.
        ::flock(mFd, LOCK_UN);
        ::close(mFd);
        mFd = -1;
    }
}

} // namespace platform
