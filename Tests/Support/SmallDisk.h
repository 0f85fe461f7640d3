// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The zaravi developers
#pragma once
// A small file system of the test's own, for what a full disk does to the
// lab. Call these in a forked child only: the mount is made in a mount
// namespace of that child, so nothing stays mounted when it ends.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

namespace testsupport {

// A 64 KB file system mounted on the folder `disk`; false where none can be
// mounted here (it needs root and mount namespaces).
inline bool MountSmallDisk(const std::filesystem::path& disk)
{
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") == 0;
}

// The disk filled to its last byte by a file "fill"; whether the last
// write was refused for want of room.
inline bool FillDisk(const std::filesystem::path& disk)
{
    const int fill = ::open((disk / "fill").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fill < 0)
        return false;
    const std::vector<char> block(4096, 'x');
    while (::write(fill, block.data(), block.size()) > 0) {
    }
    const int full = errno;
    ::close(fill);
    return full == ENOSPC;
}

} // namespace testsupport
