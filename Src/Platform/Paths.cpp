// SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "Platform/Files.h"

namespace platform {
namespace {

fs::path HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    // A $TMPDIR that names no folder is no reason to end the program.
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    return ec ? fs::path("/tmp") : tmp;
}

fs::path XdgFolder(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    // Relative values are invalid by the XDG rules and are ignored.
    if (value && *value == '/')
        return fs::path(value) / "zaravi";
    return HomeFolder() / fallback / "zaravi";
}

std::vector<std::string> SplitName(const std::string& name)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : name) {
        if (c == '/' || c == '\\') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

bool EqualsNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

fs::path ConfigFolder() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }

fs::path DataFolder() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }

namespace {

// A folder only this user can change: a real folder (not a link), owned by
// the user, writable by nobody else.
bool IsPrivateFolder(const fs::path& folder)
{
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

fs::path RuntimeFolder()
{
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    if (value && *value == '/' && IsPrivateFolder(value))
        return value;
    // No usable runtime folder (unset, missing, or open to others): a folder
    // of our own in the temporary folder, made private to the user.
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec)
        tmp = "/tmp";
    fs::path own = tmp / ("zaravi-" + std::to_string(::geteuid()));
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    // One that someone else made first, or a link planted in its place, is
    // not ours: nothing then.
    if (!IsPrivateFolder(own))
        return {};
    return own;
}

fs::path ProgramFolder()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return fs::current_path(ec);
    return exe.parent_path();
}

fs::path DefaultResourceFolder()
{
    const char* value = std::getenv("ZARAVI_DATA_DIR");
    if (value && *value)
        return value;
    return InstalledResourceFolder(ProgramFolder());
}

fs::path InstalledResourceFolder(const fs::path& programFolder)
{
    std::error_code ec;
    const fs::path built = programFolder / "data";
    if (fs::is_directory(built, ec))
        return built;
    const fs::path installed = (programFolder / ZARAVI_INSTALLED_DATA_DIR).lexically_normal();
    if (fs::is_directory(installed, ec))
        return installed;
    // Neither is there: the message that says so names the folder this
    // program's layout would have, which an installed program (in a bin/
    // folder) finds below its prefix.
    return programFolder.filename() == "bin" ? installed : built;
}

bool EnsureFolder(const fs::path& folder)
{
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        return true;
    if (folder.has_parent_path() && folder.parent_path() != folder)
        EnsureFolder(folder.parent_path());
    if (::mkdir(folder.c_str(), 0700) == 0)
        return true;
    return fs::is_directory(folder, ec);
}

bool CanKeepFilesIn(const fs::path& folder, int* error)
{
    int why = 0;
    errno = 0;
    if (folder.empty() || !EnsureFolder(folder)) {
        why = errno ? errno : ENOENT;
    } else {
        why = ProbeWritesIn(folder);
    }
    if (error)
        *error = why;
    return why == 0;
}

namespace {

// Matches as many leading components as exist; gives the path so far and
// how many components matched.
std::pair<fs::path, size_t> MatchNoCase(const fs::path& folder, const std::vector<std::string>& parts)
{
    fs::path current = folder;
    size_t matched = 0;
    for (const std::string& part : parts) {
        std::error_code ec;
        fs::path exact = current / part;
        if (fs::exists(exact, ec)) {
            current = exact;
            ++matched;
            continue;
        }
        bool found = false;
        for (fs::directory_iterator it(current, ec), end; !ec && it != end; it.increment(ec)) {
            if (EqualsNoCase(it->path().filename().string(), part)) {
                current = it->path();
                found = true;
                break;
            }
        }
        if (!found)
            break;
        ++matched;
    }
    return {current, matched};
}

} // namespace

std::optional<fs::path> FindFileNoCase(const fs::path& folder, const std::string& name)
{
    std::vector<std::string> parts = SplitName(name);
    auto [path, matched] = MatchNoCase(folder, parts);
    if (matched != parts.size())
        return std::nullopt;
    return path;
}

fs::path ResolveNoCase(const fs::path& folder, const std::string& name)
{
    std::vector<std::string> parts = SplitName(name);
    auto [path, matched] = MatchNoCase(folder, parts);
    for (size_t i = matched; i < parts.size(); ++i)
        path /= parts[i];
    return path;
}

} // namespace platform
