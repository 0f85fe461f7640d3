// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the sound manager needs of the engine application: the module
// resource files, id resolution, the current user's folder and
// preferences, and a way to keep the program responsive while it waits.
// The engine application installs its own host; the default one reads the
// module files named by the resource path itself and has no user.
#include <cstdint>
#include <string>

class CResMgr;

class CSoundHost {
public:
    virtual ~CSoundHost() = default;

    // CCoreApp::GetResMgr: the resource manager of the id's module, or null.
    virtual CResMgr* GetResMgr(int32_t id) = 0;
    // CCoreApp::OpenModuleResFile / CloseModuleResFile. A sound's module
    // is opened as ResolveResourceId opens one: without the "missing"
    // prompt unless the program itself names it, since the id may have come
    // out of a script and name a module the program never had.
    virtual bool OpenModuleResFile(int32_t module) = 0;
    virtual void CloseModuleResFile(int32_t module) = 0;
    // The resource manager of the id's module with its file open, opening it
    // when it is not (`openedHere` then says so); null when it cannot be had.
    CResMgr* OpenResMgr(int32_t id, bool& openedHere);
    // ResolveResourceId for a sound id (positive): module-local ids become full ids.
    virtual int32_t ResolveResourceId(int32_t id) { return id; }
    // CCoreApp::GetUserNameAndPath: the current user's folder; false when none.
    virtual bool GetUserFolder(std::string& folder) { (void)folder; return false; }
    // The file of that name in the current user's folder; false (and `path`
    // left alone) when there is no current user.
    bool UserFilePath(const std::string& name, std::string& path);
    // CCoreApp::GetSampleRate: the application's default rate.
    virtual uint32_t GetSampleRate() { return 22050; }
    // The user preferences the sound calls read.
    virtual int32_t AllowRecording() { return 1; }
    virtual int32_t UserPrefsFifthValue() { return 1; }
    // One pass of the engine's message handling while a sound plays to its
    // end: true when a left-button press or a key press ended the wait.
    virtual bool PumpUntilInput();
};

// The engine's host: the module files of a resource host (the engine
// application; null: the current one of the program) and the current user of
// the preference stores.
class CEngineSoundHost : public CSoundHost {
public:
    explicit CEngineSoundHost(class CResourceHost* resources = nullptr) : mResources(resources) {}

    CResMgr* GetResMgr(int32_t id) override;
    bool OpenModuleResFile(int32_t module) override;
    void CloseModuleResFile(int32_t module) override;
    int32_t ResolveResourceId(int32_t id) override;
    bool GetUserFolder(std::string& folder) override;
    int32_t AllowRecording() override;
    int32_t UserPrefsFifthValue() override;

private:
    class CResourceHost* Resources() const;
    class CResourceHost* mResources;
};

// The host used when a manager is given none.
CSoundHost& DefaultSoundHost();
