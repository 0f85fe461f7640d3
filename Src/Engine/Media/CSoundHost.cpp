// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Media/CSoundHost.h"

#include "Engine/Core/CResourceHost.h"
#include "Engine/Core/CUserPrefs.h"
#include "Engine/Core/FileHelpers.h"
#include "Engine/Core/PrefsHost.h"
#include "Platform/Clock.h"

// Answers the sound manager's questions about module files, sound ids, the user's folder and
// preferences. OpenResMgr and UserFilePath build on virtual calls, which CEngineSoundHost answers
// from a resource host and the preference stores. With no resource host or preferences, those
// calls fall back to null, false, the unchanged id or 1.
bool CSoundHost::PumpUntilInput()
{
    platform::SleepMilliseconds(10);
    return false;
}

CResMgr* CSoundHost::OpenResMgr(int32_t id, bool& openedHere)
{
    openedHere = false;
    CResMgr* manager = GetResMgr(id);
    if (!manager || manager->IsOpen())
        return manager;
    // The module is the id divided by 1000, so id 12345 opens module 12. The manager is asked
    // again afterwards, so a successful open that leaves it closed still gives null.
    if (!OpenModuleResFile(id / 1000) || !manager->IsOpen())
        return nullptr;
    openedHere = true;
    return manager;
}

bool CSoundHost::UserFilePath(const std::string& name, std::string& path)
{
    std::string folder;
    if (!GetUserFolder(folder) || folder.empty())
        return false;
    path = WithSlash(std::move(folder)) + name;
    return true;
}

// A host given at construction wins; otherwise the current one is looked up on each call and may
// change between calls.
CResourceHost* CEngineSoundHost::Resources() const { return mResources ? mResources : GetResourceHost(); }

CResMgr* CEngineSoundHost::GetResMgr(int32_t id)
{
    CResourceHost* resources = Resources();
    return resources ? resources->GetResMgr(id) : nullptr;
}

bool CEngineSoundHost::OpenModuleResFile(int32_t module)
{
    CResourceHost* resources = Resources();
    return resources && resources->OpenModuleResFile(module, resources->IsOnDemandModule(module));
}

void CEngineSoundHost::CloseModuleResFile(int32_t module)
{
    if (CResourceHost* resources = Resources())
        resources->CloseModuleResFile(module);
}

int32_t CEngineSoundHost::ResolveResourceId(int32_t id)
{
    CResourceHost* resources = Resources();
    return resources ? resources->ResolveResourceId(int16_t(id), restag::kSND) : id;
}

bool CEngineSoundHost::GetUserFolder(std::string& folder)
{
    const std::string user = GetPrefsHost().CurrentUser();
    if (user.empty())
        return false;
    folder = ::GetUserFolder(user);
    return !folder.empty();
}

int32_t CEngineSoundHost::AllowRecording()
{
    const CUserPrefs* prefs = GetPrefsHost().userPrefs;
    return prefs ? prefs->AllowRecording() : 1;
}

int32_t CEngineSoundHost::UserPrefsFifthValue()
{
    // The fifth 32-bit value of the record (offset 16).
    const CUserPrefs* prefs = GetPrefsHost().userPrefs;
    return prefs ? prefs->ModuleEntrySound() : 1;
}

CSoundHost& DefaultSoundHost()
{
    // Built on first use with no resource host of its own, so it follows the program's current
    // one.
    static CEngineSoundHost host;
    return host;
}
