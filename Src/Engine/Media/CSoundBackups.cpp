// SPDX-License-Identifier: GPL-3.0-or-later
// Temporary backups of the user's recorded-sound files, so that a recording
// the user does not keep can be undone.
#include "Engine/Media/CSoundMgr.h"
#include "Platform/Files.h"
#include "Platform/Trace.h"

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsRegularFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

void CSoundMgr::BackupFile(const std::string& path)
{
    SSoundBackup backup;
    backup.path = path;
    if (IsRegularFile(path)) {
        // The copy goes beside the file, in the user's own folder, under a
        // name nobody can guess or take first.
        std::string folder = std::filesystem::path(path).parent_path().string();
        if (folder.empty())
            folder = ".";
        std::string temp = folder + "/.sbkXXXXXX";
        const int reserved = mkstemp(temp.data());
        if (reserved >= 0) {
            close(reserved);
            // The copy replaces the reserved name in one step.
            if (platform::CopyFileAtomically(path, temp, 0600) == 0)
                backup.tempPath = temp;
            else
                unlink(temp.c_str());
        }
        backup.copyFailed = backup.tempPath.empty();
        if (backup.copyFailed)
            platform::Trace("Could not back up %s\n", path.c_str());
    }
    mBackups.push_back(std::move(backup));
}

void CSoundMgr::RestoreBackupFile(const std::string& path)
{
    for (auto it = mBackups.rbegin(); it != mBackups.rend(); ++it) {
        if (it->path != path)
            continue;
        if (it->copyFailed) {
            mBackups.erase(std::next(it).base());
            return;
        }
        unlink(path.c_str());
        if (!it->tempPath.empty() && IsRegularFile(it->tempPath)) {
            // The copy sits in the same folder, so it moves back in one step.
            if (rename(it->tempPath.c_str(), path.c_str()) != 0) {
                platform::Trace("Could not restore %s\n", path.c_str());
                unlink(it->tempPath.c_str());
            }
        }
        mBackups.erase(std::next(it).base());
        return;
    }
}

void CSoundMgr::RestoreAllBackups()
{
    while (!mBackups.empty())
        RestoreBackupFile(std::string(mBackups.front().path));
}

void CSoundMgr::DeleteBackupFiles()
{
    for (const SSoundBackup& backup : mBackups)
        if (!backup.tempPath.empty())
            unlink(backup.tempPath.c_str());
    mBackups.clear();
}
