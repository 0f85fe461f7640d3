// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's settings store: the install path, the two resource-path
// settings and the current user's name, in the registry under
// "Software\Brivel\<program>\" in the sections "1.01" and "General".
#include <string>

#include "Engine/Core/CMathPrefs.h"

class COrvanPrefs : public CMathPrefs {
public:
    COrvanPrefs();
    ~COrvanPrefs() override;

    // "C:", "\Data\", the program's folder, "Guest".
    void Reset() override;
    void Read() override;
    // Writes the values back once the store has been read: the install path
    // (this program's folder) and those of the others that the store held.
    // A store that never read its values would otherwise overwrite the
    // stored ones, and defaults written out would read as somebody's choice.
    void Write() override;

    const std::string& GetCurrentUser();
    const std::string& GetInstallPath();
    const std::string& GetResourcePath() const { return mResourcePath; }
    const std::string& GetResourceDirectory() const { return mResourceDirectory; }

    // Whether the host counts as Windows NT, where an older installation
    // kept the paths in "Dozi.INI" until the first start. This system keeps
    // its settings per user as NT does, so it answers yes.
    static void SetHostIsWinNT(bool isNT);

private:
    // Reads a value the store holds; false, leaving `value`, when it has none.
    bool ReadStored(unsigned section, unsigned key, std::string& value) const;

    std::string mResourcePath;
    std::string mResourceDirectory;
    std::string mInstallPath;
    std::string mCurrentUser;
    bool mHasResourcePath = false;
    bool mHasResourceDirectory = false;
    bool mHasCurrentUser = false;
};

// The framework application's store; null until the application sets it.
COrvanPrefs* GetAppPrefs();
// Called by the framework application with its store (null at its end).
// The engine's preference code then takes the current user from it.
void SetAppPrefs(COrvanPrefs* prefs);
