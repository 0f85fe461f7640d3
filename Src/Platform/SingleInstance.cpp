#include "Platform/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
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
    mPath = RuntimeFolder() / ("zaravi-" + safe + ".lock");
}

SingleInstanceLock::~SingleInstanceLock() { Release(); }

bool SingleInstanceLock::Acquire()
{
    if (mFd >= 0)
        return true;
    int fd = ::open(mPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        Trace("Could not open the instance lock %s (errno %d)\n", mPath.c_str(), errno);
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK)
            return false;
        Trace("Could not take the instance lock (errno %d)\n", err);
        return true;
    }
    mFd = fd;
    return true;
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
