// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Core/FileHelpers.h"

#include <cstring>

#include <sys/stat.h>

#include <cerrno>

#include "Platform/Paths.h"

namespace {

// Checks paths through stat, creates folders and copies names into fixed buffers. The folder calls
// strip trailing slashes first, stopping at one character so that the root "/" survives.
std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

bool FileExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool DirectoryExists(const std::string& path)
{
    struct stat st {};
    std::string p = WithoutTrailingSlash(path);
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirectory(const std::string& path)
{
    std::string p = WithoutTrailingSlash(path);
    if (p.empty())
        return false;
    if (::mkdir(p.c_str(), 0700) == 0)
        return true;
    // mkdir also reports EEXIST when a plain file has the name, so the check for a real folder
    // decides.
    return errno == EEXIST && DirectoryExists(p);
}

bool MakePath(const std::string& path)
{
    std::string p = WithoutTrailingSlash(path);
    // Tested after the strip, so "lab/" is refused just like "lab".
    if (p.find('/') == std::string::npos)
        return false;
    return platform::EnsureFolder(p);
}

std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

int CopyOut(const std::string& text, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return 0;
    // One byte is kept for the zero: with size 4, "abcdef" gives n = 3 and leaves "abc".
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return 1;
}
