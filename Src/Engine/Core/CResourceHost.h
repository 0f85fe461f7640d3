// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The engine's side of resource access: the module resource files of
// modules 0 to 99, the current module, the shared range, and the id
// resolution that every content reader goes through.
//
// The engine application object derives from this (or owns one) and
// overrides the slots that are its own: the remap hook, opening a module's
// file behind its "cannot open" message, the network copy, quitting and the
// sound service. The most recently constructed host is the one the
// procedural calls (ResourceCalls.h) use.
#include "Engine/Core/CResMgr.h"
#include "Engine/Core/ResourceId.h"

#include <array>
#include <cstdint>
#include <string>

class CResourceHost {
public:
    CResourceHost();
    virtual ~CResourceHost();
    CResourceHost(const CResourceHost&) = delete;
    CResourceHost& operator=(const CResourceHost&) = delete;

    // The application's remap hook; the program leaves ids unchanged.
    virtual int16_t RemapResourceId(int16_t id, ResTag tag, int flag);
    // The manager of module id / 1000; null for ids outside modules 0 to 99.
    virtual CResMgr* GetResMgr(int32_t id);
    // Opens module's file into its manager. This default tries once and
    // ignores the prompt flag; the engine shows its message and retries.
    virtual bool OpenModuleResFile(int32_t module, bool prompt);
    virtual void CloseModuleResFile(int32_t module);
    // Network installations copy a module's file before it is opened.
    virtual bool IsNetworkInstall() const;
    virtual bool DownloadResourceFile(int32_t module, bool announce);
    // Called when a needed module file could not be had.
    virtual void Quit();
    // A module's file names something the program does not have (an id of
    // a module without a file among them): the file is damaged. The engine
    // says so, naming the file; this default says nothing.
    virtual void ReportDamagedModuleFile(int32_t module);
    // An id read out of a file names an on-demand module's resource, and
    // that module's file cannot be opened: the file at fault is that one,
    // missing or unreadable, not the one the id was read from. The engine
    // says so, naming it; this default says nothing.
    virtual void ReportUnopenedModuleFile(int32_t module);
    // Called before a resource copy is loaded, to keep sound playing.
    virtual void ServiceSound();

    // Whether the program's own code names ids of this module by their
    // full ids, its file opened when one is first needed: such a file that
    // cannot be had brings up the "missing" prompt. None by default.
    virtual bool IsOnDemandModule(int32_t module) const;

    // Resolves an id (see ResourceId.h), opening the file of a module named
    // by a full id the first time it is needed. The id may have come out of
    // a data file and name a module the program never had, so the file is
    // opened without its prompt, unless it is an on-demand module's: only
    // the modules the program itself names (entering a module, its shared
    // module, the on-demand ones) may bring up the "missing" prompt.
    int16_t ResolveResourceId(int16_t id, ResTag tag);
    // The entry of (tag, id) when the program's own files hold it, opening
    // a module's file without its prompt: an id from outside (a lab file)
    // may name a module the program does not have, and only the program's
    // own content may bring up the "cannot open" message. A file opened for
    // nothing is closed again. Null when absent.
    SResDirEntry* FindOwnResourceEntry(ResTag tag, int16_t id);
    // Whether (tag, id), read out of resource `holder` (a full id; negative
    // when it came from no resource), is the program's own, as
    // FindOwnResourceEntry finds it. When it is not, the file at fault is
    // named: the on-demand module's file the id names when that file cannot
    // be opened, else the holder's file, damaged.
    bool OwnResourceNamedBy(ResTag tag, int16_t id, int32_t holder);
    void SetSharedResStart(int32_t localId);
    void SetSharedResModule(int32_t id);
    // Module entry: no shared module, no shared range.
    void ResetSharedResources();

    int32_t GetCurrentModule() const { return mScope.currentModule; }
    void SetCurrentModule(int32_t module) { mScope.currentModule = module; }
    int32_t GetSharedStart() const { return mScope.sharedStart; }
    int32_t GetSharedBase() const { return mScope.sharedBase; }
    const SResIdScope& GetScope() const { return mScope; }

    // Folder of the module files, ending with '/' (or empty; by default the
    // data folder built beside the program), and the short name that
    // prefixes their names.
    void SetResourcePath(const std::string& path);
    const std::string& GetResourcePath() const { return mResourcePath; }
    void SetResShortName(const std::string& name) { mShortName = name; }
    const std::string& GetResShortName() const { return mShortName; }
    std::string GetModuleResFileName(int32_t module) const;

    CResMgr* GetModuleResMgr(int32_t module);

private:
    // FindOwnResourceEntry; `unopened` becomes the module whose file it
    // could not open (else stays as it was).
    SResDirEntry* FindOwnEntry(ResTag tag, int16_t id, int32_t* unopened);

    std::array<CResMgr, kResModuleCount> mResMgrs;
    SResIdScope mScope;
    std::string mResourcePath;
    std::string mShortName = "Zaravi";
    CResourceHost* mPreviousHost = nullptr;
};

// The host the procedural resource calls use; null when there is none.
CResourceHost* GetResourceHost();
