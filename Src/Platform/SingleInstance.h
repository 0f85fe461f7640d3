// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keeps the program to one running copy per user: an exclusive lock on a
// file in the runtime folder. The lock goes with the process, so a copy that
// crashed never blocks the next start.
#include <filesystem>
#include <string>

namespace platform {

class SingleInstanceLock {
public:
    enum class Result {
        Acquired,      // this copy holds the lock
        HeldElsewhere, // another copy runs
        Unsafe,        // no lock could be taken safely (no private folder,
                       // a link or something other than our own file in
                       // the lock's place, locking refused)
    };

    // `name` names the lock (the product's title); characters other than
    // letters, digits, '-' and '_' become '_', so no name can point the
    // lock file elsewhere.
    explicit SingleInstanceLock(const std::string& name);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // Tries to take the lock; says why when it was not taken.
    Result TryAcquire();
    // True when this copy now holds the lock. False when another copy holds
    // it, and also when the lock could not be taken safely: a lock that can
    // be dodged (a planted link, a missing folder) would let two copies run
    // on one user's files, so the copy stops as a second copy does.
    bool Acquire() { return TryAcquire() == Result::Acquired; }
    void Release();
    bool Held() const { return mFd >= 0; }
    // The lock file; empty when no private folder could be had.
    const std::filesystem::path& Path() const { return mPath; }

private:
    std::filesystem::path mPath;
    int mFd = -1;
};

} // namespace platform
