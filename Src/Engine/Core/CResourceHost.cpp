// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Core/CResourceHost.h"

#include "Engine/Core/FileHelpers.h"
#include "Platform/Paths.h"

namespace {
// Maps resource ids to the managers of the module files and opens those files on demand. An id is
// first remapped, then taken as full (1000 and up, module id / 1000) or resolved against mScope,
// which holds the current module and the shared range. ResolveResourceId only yields the id, while
// FindOwnEntry also looks the resource up. gHost heads a chain of hosts linked through
// mPreviousHost, and the newest one answers GetResourceHost.
CResourceHost* gHost = nullptr;
} // namespace

CResourceHost* GetResourceHost()
{
    return gHost;
}

CResourceHost::CResourceHost() : mPreviousHost(gHost)
{
    // The module files built beside the program, until the engine's own
    // search decides otherwise.
    SetResourcePath(platform::DefaultResourceFolder().string());
    gHost = this;
}

// Hosts nest like a stack: the newest gives way to the one before it, while destroying another
// leaves gHost as it is.
CResourceHost::~CResourceHost()
{
    if (gHost == this) {
        gHost = mPreviousHost;
    }
}

int16_t CResourceHost::RemapResourceId(int16_t id, ResTag /*tag*/, int /*flag*/)
{
    return id;
}

CResMgr* CResourceHost::GetResMgr(int32_t id)
{
    // The sign is tested before dividing, because -5 / 1000 is 0 and would pick module 0.
    return id < 0 ? nullptr : GetModuleResMgr(id / 1000);
}

CResMgr* CResourceHost::GetModuleResMgr(int32_t module)
{
    if (module < 0 || module >= kResModuleCount) {
        return nullptr;
    }
    return &mResMgrs[static_cast<size_t>(module)];
}

bool CResourceHost::OpenModuleResFile(int32_t module, bool /*prompt*/)
{
    CResMgr* manager = GetModuleResMgr(module);
    if (!manager) {
        return false;
    }
    return manager->Open(GetModuleResFileName(module).c_str()) != 0;
}

void CResourceHost::CloseModuleResFile(int32_t module)
{
    if (CResMgr* manager = GetModuleResMgr(module)) {
        manager->Close();
    }
}

bool CResourceHost::IsNetworkInstall() const
{
    return false;
}

bool CResourceHost::DownloadResourceFile(int32_t /*module*/, bool /*announce*/)
{
    return true;
}

void CResourceHost::Quit() {}

void CResourceHost::ReportDamagedModuleFile(int32_t /*module*/) {}

void CResourceHost::ReportUnopenedModuleFile(int32_t /*module*/) {}

bool CResourceHost::IsOnDemandModule(int32_t /*module*/) const
{
    return false;
}

void CResourceHost::ServiceSound() {}

// The full id is returned even when its file could not be opened; the failure then shows when the
// entry is looked up. A local id opens no file here.
int16_t CResourceHost::ResolveResourceId(int16_t id, ResTag tag)
{
    id = RemapResourceId(id, tag, 1);
    if (id >= 1000) {
        const int32_t module = id / 1000;
        CResMgr* manager = GetModuleResMgr(module);
        if (manager && !manager->IsOpen()) {
            OpenModuleResFile(module, IsOnDemandModule(module));
        }
        return id;
    }
    return ResolveLocalResourceId(id, mScope);
}

SResDirEntry* CResourceHost::FindOwnResourceEntry(ResTag tag, int16_t id)
{
    return FindOwnEntry(tag, id, nullptr);
}

bool CResourceHost::OwnResourceNamedBy(ResTag tag, int16_t id, int32_t holder)
{
    // Stays -1 when the file opened but lacks the resource, or when the id has no manager; the
    // blame then falls on the holder, for example module 12 for holder 12034.
    int32_t unopened = -1;
    if (FindOwnEntry(tag, id, &unopened))
        return true;
    // An on-demand module is one the program has: its file not opening is
    // that file's fault, whoever named the id. A module the program never
    // had (its file is absent as it should be) makes the naming file
    // damaged.
    if (unopened >= 0 && IsOnDemandModule(unopened))
        ReportUnopenedModuleFile(unopened);
    else if (holder >= 0)
        ReportDamagedModuleFile(holder / 1000);
    return false;
}

SResDirEntry* CResourceHost::FindOwnEntry(ResTag tag, int16_t id, int32_t* unopened)
{
    id = RemapResourceId(id, tag, 1);
    const int16_t full = id >= 1000 ? id : ResolveLocalResourceId(id, mScope);
    CResMgr* manager = GetResMgr(full);
    if (!manager)
        return nullptr;
    // Remembers whether this call opens the file, so that a failed look-up closes only what it
    // opened itself. After a hit the file stays open, because the entry lives in its manager's
    // directory.
    const bool opened = !manager->IsOpen();
    if (opened && !OpenModuleResFile(full / 1000, false)) {
        if (unopened)
            *unopened = full / 1000;
        return nullptr;
    }
    SResDirEntry* entry = manager->FindEntry(tag, full);
    if (!entry && opened)
        CloseModuleResFile(full / 1000);
    return entry;
}

void CResourceHost::SetSharedResStart(int32_t localId)
{
    mScope.sharedStart = localId;
}

void CResourceHost::SetSharedResModule(int32_t id)
{
    const int32_t own = mScope.currentModule * 1000;
    // The previous shared file is closed unless it is the current module's own: in module 12, a
    // base of 14000 closes module 14, but 12000 closes nothing.
    if (mScope.sharedBase >= 1000 && mScope.sharedBase != own) {
        CloseModuleResFile(mScope.sharedBase / 1000);
    }
    mScope.sharedBase = id;
    // Below 1000 there is no shared module, and the current module's own file is not opened from
    // here.
    if (id < 1000 || id == own) {
        return;
    }
    const int32_t module = id / 1000;
    // The copy has to be in place before the file is opened; if it fails, the program is asked to
    // quit and nothing is opened.
    if (IsNetworkInstall() && !DownloadResourceFile(module, false)) {
        Quit();
        return;
    }
    OpenModuleResFile(module, true);
}

// Resets the scope only; unlike SetSharedResModule, it closes no file.
void CResourceHost::ResetSharedResources()
{
    mScope.sharedStart = kNoSharedStart;
    mScope.sharedBase = 0;
}

void CResourceHost::SetResourcePath(const std::string& path)
{
    mResourcePath = WithSlash(path);
}

// Built anew on each call, so a changed path or short name counts from the next opening on.
std::string CResourceHost::GetModuleResFileName(int32_t module) const
{
    return ModuleResFileName(mResourcePath, mShortName, module);
}
