// SPDX-License-Identifier: GPL-3.0-or-later
#include "WIN/COrvanPrefs.h"

#include "Engine/Core/PrefsHost.h"
#include "Platform/Paths.h"

namespace {

bool gHostIsWinNT = true;
COrvanPrefs* gAppPrefs = nullptr;

// The folder of the program's executable, with a trailing separator.
std::string ProgramFolderPath()
{
    std::string folder = platform::ProgramFolder().string();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

void COrvanPrefs::SetHostIsWinNT(bool isNT) { gHostIsWinNT = isNT; }

COrvanPrefs::COrvanPrefs() : CMathPrefs(PrefsRoot::LocalMachine) {}

COrvanPrefs::~COrvanPrefs()
{
    COrvanPrefs::Write();
    if (gAppPrefs == this)
        SetAppPrefs(nullptr);
}

void COrvanPrefs::Reset()
{
    CMathPrefs::Reset();
    mResourcePath = "C:";
    mResourceDirectory = "\\Data\\";
    mInstallPath = ProgramFolderPath();
    mCurrentUser = LoadPrefsString(kStrGuest).value_or("Guest");
    mHasResourcePath = mHasResourceDirectory = mHasCurrentUser = false;
}

bool COrvanPrefs::ReadStored(unsigned section, unsigned key, std::string& value) const
{
    // The back ends answer with the fallback for a missing value; two
    // different fallbacks tell a stored value from a missing one.
    std::string first = GetString(section, key, "\x01");
    if (first == "\x01" && GetString(section, key, "\x02") == "\x02")
        return false;
    value = first;
    return true;
}

void COrvanPrefs::Read()
{
    if (gHostIsWinNT && GetString(kStrVersionSection, kStrInstallPath, "").empty()) {
        // An older installation kept the paths in "Dozi.INI": what it holds
        // moves into the registry once.
        Init(kPrivateIni, PrefsRoot::LocalMachine, "Dozi.INI");
        bool install = ReadStored(kStrVersionSection, kStrInstallPath, mInstallPath);
        bool path = ReadStored(kStrVersionSection, kStrResourcePath, mResourcePath);
        bool directory = ReadStored(kStrVersionSection, kStrResourceDirectory, mResourceDirectory);
        Init(kRegistry, PrefsRoot::LocalMachine, nullptr);
        if (install)
            WriteString(kStrVersionSection, kStrInstallPath, mInstallPath.c_str());
        if (path)
            WriteString(kStrVersionSection, kStrResourcePath, mResourcePath.c_str());
        if (directory)
            WriteString(kStrVersionSection, kStrResourceDirectory, mResourceDirectory.c_str());
    }
    mHasResourcePath = ReadStored(kStrVersionSection, kStrResourcePath, mResourcePath);
    mHasResourceDirectory = ReadStored(kStrVersionSection, kStrResourceDirectory, mResourceDirectory);
    // Wherever the program was installed before, it runs from here now.
    mInstallPath = ProgramFolderPath();
    mHasCurrentUser = ReadStored(kStrGeneral, kStrCurrentUser, mCurrentUser);
    CMathPrefs::Read();
}

void COrvanPrefs::Write()
{
    // Only what the store holds or the program set goes back: a default
    // written out would later read as a choice somebody made.
    if (IsLoaded()) {
        WriteString(kStrVersionSection, kStrInstallPath, mInstallPath.c_str());
        if (mHasResourcePath)
            WriteString(kStrVersionSection, kStrResourcePath, mResourcePath.c_str());
        if (mHasResourceDirectory)
            WriteString(kStrVersionSection, kStrResourceDirectory, mResourceDirectory.c_str());
        if (mHasCurrentUser)
            WriteString(kStrGeneral, kStrCurrentUser, mCurrentUser.c_str());
    }
    CMathPrefs::Write();
}

const std::string& COrvanPrefs::GetCurrentUser()
{
    if (!IsLoaded())
        Read();
    return mCurrentUser;
}

const std::string& COrvanPrefs::GetInstallPath()
{
    if (!IsLoaded())
        Read();
    return mInstallPath;
}

COrvanPrefs* GetAppPrefs() { return gAppPrefs; }

void SetAppPrefs(COrvanPrefs* prefs)
{
    gAppPrefs = prefs;
    if (prefs)
        GetPrefsHost().currentUser = [] { return gAppPrefs ? gAppPrefs->GetCurrentUser() : std::string(); };
    else
        GetPrefsHost().currentUser = nullptr;
}
