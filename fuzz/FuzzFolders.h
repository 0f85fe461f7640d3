// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Per-user folders for the fuzz targets that read settings and preference
// files: made once per process in the temporary folder, with the XDG
// variables pointing into them, so a run never touches the user's own.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzzsupport {

namespace fs = std::filesystem;

// The root holding config/zaravi and data/zaravi.
inline const fs::path& UserFolders()
{
    static const fs::path root = [] {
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

inline void WriteBytes(const fs::path& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

} // namespace fuzzsupport
