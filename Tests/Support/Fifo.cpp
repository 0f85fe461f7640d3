// SPDX-License-Identifier: GPL-3.0-or-later
#include "Support/Fifo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace testsupport {

FifoInPlace::FifoInPlace(std::filesystem::path path) : mPath(std::move(path))
{
    if (::mkfifo(mPath.c_str(), 0600) != 0)
        throw std::runtime_error("cannot make a named pipe");
    mReleaser = std::thread([this] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!mStop && std::chrono::steady_clock::now() < until) {
            // Succeeds only while a reader has the pipe open (or waits to):
            // opening and closing the writing end ends that reader's wait.
            int fd = ::open(mPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
}

FifoInPlace::~FifoInPlace()
{
    mStop = true;
    mReleaser.join();
}

bool FifoInPlace::StillAPipe() const
{
    struct stat st {};
    return ::lstat(mPath.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

} // namespace testsupport
