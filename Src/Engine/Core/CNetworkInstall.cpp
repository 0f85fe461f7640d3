// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Core/CNetworkInstall.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Engine/Core/ResourceId.h"
#include "Platform/Clock.h"
#include "Platform/Files.h"
#include "Platform/MessageBox.h"
#include "Platform/Paths.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCopyTries = 3;
// Module numbers that have a file: one per resource manager.
constexpr int32_t kModuleCount = 100;

void Tell(const std::string& text, const std::string& caption, platform::MessageIcon icon)
{
    platform::ShowMessageBox(text, caption, platform::MessageButtons::Ok, icon);
}

} // namespace

void CNetworkInstall::Configure(fs::path source, fs::path cache, std::string shortName, int32_t homeModule,
                                std::string caption)
{
    mSource = std::move(source);
    mCache = std::move(cache);
    mShortName = std::move(shortName);
    mHomeModule = homeModule;
    mCaption = std::move(caption);
    mHomeCopied = false;
    mCopiedModule = -1;
    RemoveInterruptedCopies();
}

void CNetworkInstall::RemoveInterruptedCopies() const
{
    // A copy that a killed run was making is left under its writer's
    // temporary name; only those of our own module files go, and never one
    // that a running copy of the program is still writing.
    platform::RemoveStaleWrites(mCache, [this](const std::string& target) {
        for (int32_t module = 0; module < kModuleCount; ++module)
            if (target == FileName(module))
                return true;
        return false;
    });
}

fs::path CNetworkInstall::DefaultCacheFolder() { return platform::DataFolder() / "netcache"; }

std::string CNetworkInstall::FileName(int32_t module) const
{
    return ModuleResFileName({}, mShortName, module);
}

fs::path CNetworkInstall::LocalPath(int32_t module) const { return mCache / FileName(module); }

bool CNetworkInstall::Download(int32_t module, bool announce, bool skip)
{
    if (skip)
        return true;
    bool other = module != 0 && module != mHomeModule;
    if (module == mHomeModule) {
        if (mHomeCopied)
            return true;
        announce = false;
    }
    if (module == mCopiedModule || (module == 0 && HasCopy(0)))
        return true;
    // One module besides module 0 and the home module has a copy at a time.
    if (other && mCopiedModule >= 0)
        DeleteLocal(mCopiedModule);

    std::string name = FileName(module);
    auto found = platform::FindFileNoCase(mSource, name);
    fs::path source = found ? *found : mSource / name;
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0) {
        int error = errno;
        Tell("The resource file status could not be retrieved.\n" + source.string() + "\nError :\n" +
                 std::strerror(error),
             mCaption, platform::MessageIcon::Error);
        return false;
    }
    if (!platform::EnsureFolder(mCache)) {
        int error = errno;
        Tell("The resource file download failed. Please make sure that you network connection is valid.\n" +
                 std::string(std::strerror(error)),
             mCaption, platform::MessageIcon::Error);
        return false;
    }
    struct statvfs vfs {};
    if (::statvfs(mCache.c_str(), &vfs) == 0 &&
        static_cast<uintmax_t>(vfs.f_bavail) * vfs.f_frsize < static_cast<uintmax_t>(st.st_size)) {
        Tell("Not enough disk space to download resource file.", mCaption, platform::MessageIcon::None);
        return false;
    }
    if (announce)
        Tell("Resource file will now be downloaded.", mCaption, platform::MessageIcon::None);

    uint64_t started = platform::NowMilliseconds();
    fs::path destination = LocalPath(module);
    int error = 0;
    bool copied = false;
    for (int attempt = 0; attempt < kCopyTries && !copied; ++attempt) {
        if (attempt > 0)
            platform::SleepMilliseconds(mRetryPause);
        // The copy is built beside its final name and renamed into place,
        // so a failed or interrupted copy is never taken for a module file.
        error = platform::CopyFileAtomically(source, destination, 0600);
        copied = error == 0;
    }
    if (!copied) {
        Tell("The resource file download failed. Please make sure that you network connection is valid.\n" +
                 std::string(std::strerror(error ? error : EIO)),
             mCaption, platform::MessageIcon::Error);
        return false;
    }
    // Recorded only once the copy is there, so a failed copy is tried again.
    mCopied.insert(module);
    if (module == mHomeModule)
        mHomeCopied = true;
    else if (other)
        mCopiedModule = static_cast<int16_t>(module);
    if (announce) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "Resource file download completed successfully.\n\nDownload Time = %lu seconds",
                      static_cast<unsigned long>((platform::NowMilliseconds() - started) / 1000));
        Tell(text, mCaption, platform::MessageIcon::None);
    }
    return true;
}

bool CNetworkInstall::DeleteLocal(int32_t module, bool skip)
{
    if (skip)
        return true;
    if (module == mCopiedModule)
        mCopiedModule = -1;
    if (module == mHomeModule)
        mHomeCopied = false;
    if (!mCopied.count(module))
        return true;
    fs::path path = LocalPath(module);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return false;
    mCopied.erase(module);
    return true;
}

void CNetworkInstall::DeleteAll()
{
    while (!mCopied.empty())
        if (!DeleteLocal(*mCopied.begin())) {
            mCopied.erase(mCopied.begin());
        }
    mCopiedModule = -1;
    mHomeCopied = false;
}
