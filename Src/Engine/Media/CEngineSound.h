#pragma once
// The sound manager connected to the engine application: the engine's sound
// port (start-up, service, activation, shutdown) and the sound manager's
// host (module files, ids, the current user) in one object. The program
// makes one beside its application object and hands it to SetSoundPort.
#include "Engine/Core/CCoreApp.h"
#include "Engine/Media/CSoundHost.h"
#include "Engine/Media/CSoundMgr.h"

class CEngineSound final : public CCoreSoundPort, public CSoundHost {
public:
    explicit CEngineSound(CCoreApp& app);
    ~CEngineSound() override;

    CSoundMgr& Manager() { return mManager; }

    // CCoreSoundPort
    int Init(const SCoreWaveFormat& format) override;
    bool VolumeSupported() override;
    void Service() override;
    void PurgeAllSounds() override;
    void OnActivateApp(bool active) override;
    void ReleaseDriver() override;

    // CSoundHost
    CResMgr* GetResMgr(int32_t id) override;
    bool OpenModuleResFile(int32_t module) override;
    void CloseModuleResFile(int32_t module) override;
    int32_t ResolveResourceId(int32_t id) override;
    bool GetUserFolder(std::string& folder) override;
    uint32_t GetSampleRate() override;
    int32_t AllowRecording() override;
    int32_t UserPrefsFifthValue() override;
    bool PumpUntilInput() override;

private:
    CCoreApp& mApp;
    CSoundMgr mManager;
};
