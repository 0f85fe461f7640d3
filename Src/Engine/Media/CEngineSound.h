// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sound manager connected to the engine application: the engine's sound
// port (start-up, service, activation, shutdown) and the sound manager's
// host (module files and ids as the engine's resource host gives them, the
// current user) in one object. The program makes one beside its application
// object and hands it to SetSoundPort.
#include "Engine/Core/CCoreApp.h"
#include "Engine/Media/CSoundHost.h"
#include "Engine/Media/CSoundMgr.h"

class CEngineSound final : public CCoreSoundPort, public CEngineSoundHost {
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

    // CSoundHost: the user and the application's settings
    bool GetUserFolder(std::string& folder) override;
    uint32_t GetSampleRate() override;
    int32_t AllowRecording() override;
    int32_t UserPrefsFifthValue() override;
    bool PumpUntilInput() override;

private:
    CCoreApp& mApp;
    CSoundMgr mManager;
};
