// SPDX-License-Identifier: GPL-3.0-or-later
// Reads arbitrary bytes as a preference file and as a user list.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Engine/Core/CUserPrefs.h"
#include "Engine/Core/PrefsHost.h"

#include "FuzzFolders.h"

namespace fs = std::filesystem;

// The same input is used twice: first loaded and saved back through the preference record, then
// looked up as a user list. A broken expectation aborts the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path& root = fuzzsupport::UserFolders();
    // Static because the host keeps pointers to both after this call returns; their contents
    // therefore carry over from one input to the next.
    static AppPrefsBlock block;
    static CUserPrefs prefs;
    PrefsHost& host = GetPrefsHost();
    host.appBlock = [] { return &block; };
    host.userPrefs = &prefs;

    // As a preference file.
    fs::path file = root / "config" / "zaravi" / "Zaravi.PRF";
    fuzzsupport::WriteBytes(file, data, size);
    prefs.Load();
    const SUserPrefsRecord& r = prefs.Record();
    // The last byte of each name array must be zero after loading, even when the input fills the
    // whole array, so that each ends as a C string.
    if (r.driverName[sizeof r.driverName - 1] || r.deviceName[sizeof r.deviceName - 1] ||
        r.port[sizeof r.port - 1])
        std::abort();
    GetSettingsLevelA();
    prefs.Save();
    // The record and block are replaced; whatever followed them stays.
    if (fs::file_size(file) != std::max(size, kPrefsFileSize))
        std::abort();
    // With kPrefsFileSize + 3 input bytes, the last three must come through the save unchanged.
    if (size > kPrefsFileSize) {
        std::ifstream in(file, std::ios::binary);
        std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (std::memcmp(written.data() + kPrefsFileSize, data + kPrefsFileSize, size - kPrefsFileSize) != 0)
            std::abort();
    }

    // As a user list.
    fs::path list = root / "config" / "zaravi" / "Ruvuzivi.ini";
    fuzzsupport::WriteBytes(list, data, size);
    const std::string base = "/base/";
    for (const char* user : {"Guest", "Anna", "a", ""}) {
        // An empty result already fails the prefix comparison, so back() is not reached on an
        // empty string.
        std::string folder = GetUserFolderFrom(list.string(), base, user);
        if (folder.compare(0, base.size(), base) != 0 || folder.find("/../") != std::string::npos ||
            folder.back() != '/')
            std::abort();
    }
    return 0;
}
