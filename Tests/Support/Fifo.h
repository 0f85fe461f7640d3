// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A named pipe where a file should be, for tests of readers that must not
// block on one. While the object lives a helper keeps opening the pipe's
// writing end, so that a reader that did block in its open is let go again
// (and the test fails instead of hanging).
#include <atomic>
#include <filesystem>
#include <thread>

namespace testsupport {

class FifoInPlace {
public:
    explicit FifoInPlace(std::filesystem::path path);
    ~FifoInPlace();
    FifoInPlace(const FifoInPlace&) = delete;
    FifoInPlace& operator=(const FifoInPlace&) = delete;

    const std::filesystem::path& Path() const { return mPath; }
    // True when the pipe is still there as a pipe.
    bool StillAPipe() const;

private:
    std::filesystem::path mPath;
    std::atomic<bool> mStop{false};
    std::thread mReleaser;
};

} // namespace testsupport
