// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fresh folder for one test, removed again afterwards.
#include <filesystem>
#include <string>

namespace testsupport {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return mPath; }
    std::filesystem::path operator/(const std::string& name) const { return mPath / name; }

private:
    std::filesystem::path mPath;
};

// Points XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR into a temporary
// folder while it lives, so a test sees fresh per-user folders.
class ScopedUserFolders {
public:
    ScopedUserFolders();
    ~ScopedUserFolders();
    const std::filesystem::path& Root() const { return mFolder.Path(); }

private:
    TempFolder mFolder;
    std::string mOld[3];
    bool mHad[3] = {};
};

std::string ReadText(const std::filesystem::path& path);
void WriteText(const std::filesystem::path& path, const std::string& text);

} // namespace testsupport
