#pragma once
// Keeps the program to one running copy per user: an exclusive lock on a
// file in the runtime folder. The lock goes with the process, so a copy that
// crashed never blocks the next start.
#include <filesystem>
#include <string>

namespace platform {

class SingleInstanceLock {
public:
    // `name` names the lock (the product's title); characters other than
    // letters, digits, '-' and '_' become '_', so no name can point the
    // lock file elsewhere.
    explicit SingleInstanceLock(const std::string& name);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // True when this copy now holds the lock (also when the lock file
    // cannot be made at all: then nothing can tell copies apart, and the
    // program runs). False when another copy holds it.
    bool Acquire();
    void Release();
    bool Held() const { return mFd >= 0; }
    const std::filesystem::path& Path() const { return mPath; }

private:
    std::filesystem::path mPath;
    int mFd = -1;
};

} // namespace platform
