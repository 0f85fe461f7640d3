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
}

void COrvanPrefs::Read()
{
    if (gHostIsWinNT && GetString(kStrVersionSection, kStrInstallPath, "").empty()) {
        // An older installation kept the paths in "Dozi.INI": they move into
        // the registry once.
        Init(kPrivateIni, PrefsRoot::LocalMachine, "Dozi.INI");
        mInstallPath = GetString(kStrVersionSection, kStrInstallPath, mInstallPath);
        mResourcePath = GetString(kStrVersionSection, kStrResourcePath, mResourcePath);
        mResourceDirectory = GetString(kStrVersionSection, kStrResourceDirectory, mResourceDirectory);
        Init(kRegistry, PrefsRoot::LocalMachine, nullptr);
        WriteString(kStrVersionSection, kStrInstallPath, mInstallPath.c_str());
        WriteString(kStrVersionSection, kStrResourcePath, mResourcePath.c_str());
        WriteString(kStrVersionSection, kStrResourceDirectory, mResourceDirectory.c_str());
    }
    mInstallPath = GetString(kStrVersionSection, kStrInstallPath, mInstallPath);
    mResourcePath = GetString(kStrVersionSection, kStrResourcePath, mResourcePath);
    mResourceDirectory = GetString(kStrVersionSection, kStrResourceDirectory, mResourceDirectory);
    // Wherever the program was installed before, it runs from here now.
    mInstallPath = ProgramFolderPath();
    mCurrentUser = GetString(kStrGeneral, kStrCurrentUser, mCurrentUser);
    CMathPrefs::Read();
}

void COrvanPrefs::Write()
{
    if (IsLoaded()) {
        WriteString(kStrVersionSection, kStrInstallPath, mInstallPath.c_str());
        WriteString(kStrVersionSection, kStrResourcePath, mResourcePath.c_str());
        WriteString(kStrVersionSection, kStrResourceDirectory, mResourceDirectory.c_str());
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
