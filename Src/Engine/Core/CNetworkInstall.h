// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A network installation runs from module files on a server folder. Each
// module file is copied into a cache folder of our own before use and the
// copies are deleted at exit. Only module 0, the home module and one other
// module have local copies at a time.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

class CNetworkInstall {
public:
    // source: the server folder holding the module files (resource path +
    // short name + '/'); cache: where the copies go, created when missing.
    // Copies that a killed run left half made in the cache are removed.
    void Configure(std::filesystem::path source, std::filesystem::path cache, std::string shortName,
                   int32_t homeModule, std::string caption);

    // The cache folder the program uses: the per-user data folder's "netcache".
    static std::filesystem::path DefaultCacheFolder();

    const std::filesystem::path& SourceFolder() const { return mSource; }
    const std::filesystem::path& CacheFolder() const { return mCache; }

    // Copies module n's file into the cache unless it is there already.
    // skip: the application says the module needs no copy. announce: tell
    // the user before and after. False after telling the user what failed.
    bool Download(int32_t module, bool announce, bool skip = false);
    // Deletes our copy of module n; true when none of ours is left.
    bool DeleteLocal(int32_t module, bool skip = false);
    // Deletes every copy made by this object (at exit).
    void DeleteAll();

    // Where module n's copy lives.
    std::filesystem::path LocalPath(int32_t module) const;
    bool HasCopy(int32_t module) const { return mCopied.count(module) != 0; }
    int16_t CopiedModule() const { return mCopiedModule; }

    // Milliseconds to wait between copy attempts.
    void SetRetryPause(uint32_t ms) { mRetryPause = ms; }

private:
    std::string FileName(int32_t module) const;
    void RemoveInterruptedCopies() const;

    std::filesystem::path mSource;
    std::filesystem::path mCache;
    std::string mShortName = "Zaravi";
    std::string mCaption;
    int32_t mHomeModule = 1;
    bool mHomeCopied = false;
    int16_t mCopiedModule = -1;
    std::set<int32_t> mCopied;  // modules whose copy we made and still own
    uint32_t mRetryPause = 1000;
};
