// Reads arbitrary bytes as a preference file and as a user list.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "Engine/Core/CUserPrefs.h"
#include "Engine/Core/PrefsHost.h"

namespace fs = std::filesystem;

namespace {

fs::path Root()
{
    static fs::path root = [] {
        std::string pattern = (fs::temp_directory_path() / "zaravi-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        fs::path p = pattern;
        fs::create_directories(p / "config" / "zaravi");
        fs::create_directories(p / "data" / "zaravi");
        ::setenv("XDG_CONFIG_HOME", (p / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (p / "data").c_str(), 1);
        return p;
    }();
    return root;
}

void Write(const fs::path& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fs::path root = Root();
    static AppPrefsBlock block;
    static CUserPrefs prefs;
    PrefsHost& host = GetPrefsHost();
    host.appBlock = [] { return &block; };
    host.userPrefs = &prefs;

    // As a preference file.
    fs::path file = root / "config" / "zaravi" / "Zaravi.PRF";
    Write(file, data, size);
    prefs.Load();
    const SUserPrefsRecord& r = prefs.Record();
    if (r.driverName[sizeof r.driverName - 1] || r.deviceName[sizeof r.deviceName - 1] ||
        r.port[sizeof r.port - 1])
        std::abort();
    GetSettingsLevelA();
    prefs.Save();
    if (fs::file_size(file) != kPrefsFileSize)
        std::abort();

    // As a user list.
    fs::path list = root / "config" / "zaravi" / "Ruvuzivi.ini";
    Write(list, data, size);
    const std::string base = "/base/";
    for (const char* user : {"Guest", "Anna", "a", ""}) {
        std::string folder = GetUserFolderFrom(list.string(), base, user);
        if (folder.compare(0, base.size(), base) != 0 || folder.find("/../") != std::string::npos ||
            folder.back() != '/')
            std::abort();
    }
    return 0;
}
