// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Media/CEngineSound.h"

#include "Engine/Media/SoundInterface.h"
#include "Platform/EventLoop.h"

// Ties the sound manager to the application: the port calls go on to mManager, and the host's
// questions are answered from mApp, which must outlive this object. The constructor publishes
// mManager as the global sound manager and the destructor withdraws it.
CEngineSound::CEngineSound(CCoreApp& app) : CEngineSoundHost(&app), mApp(app), mManager(this)
{
    SetSoundMgr(&mManager);
}

CEngineSound::~CEngineSound()
{
    // A manager that someone else has set in the meantime stays in place.
    if (GetSoundMgr() == &mManager)
        SetSoundMgr(nullptr);
}

int CEngineSound::Init(const SCoreWaveFormat& format) { return mManager.Init(nullptr, format); }

bool CEngineSound::VolumeSupported() { return ::VolumeSupported() != 0; }
void CEngineSound::Service() { mManager.Service(); }
void CEngineSound::PurgeAllSounds() { mManager.PurgeAllSounds(); }
void CEngineSound::OnActivateApp(bool active) { mManager.ShareDriver(active ? 1 : 0); }
void CEngineSound::ReleaseDriver() { mManager.ShareDriver(0); }

bool CEngineSound::GetUserFolder(std::string& folder)
{
    char name[32] = {};
    char path[261] = {};
    // The size passed is one short, so the last byte keeps its initial zero.
    if (!mApp.GetUserNameAndPath(name, int(sizeof name), path, int(sizeof path - 1)))
        return false;
    folder = path;
    return !folder.empty();
}

// A rate of 44100 held in a signed 16-bit value reads -21436; the cast restores it.
uint32_t CEngineSound::GetSampleRate() { return uint16_t(mApp.GetSampleRate()); }
int32_t CEngineSound::AllowRecording() { return mApp.GetUserPrefs().AllowRecording(); }
int32_t CEngineSound::UserPrefsFifthValue() { return mApp.GetUserPrefs().ModuleEntrySound(); }

bool CEngineSound::PumpUntilInput()
{
    // A press or a key ends the wait and stays queued for the engine to
    // handle as usual; everything else waits its turn in the queue too.
    platform::PumpEvents();
    if (platform::HasEventOfKind(platform::EventKind::LButtonDown) ||
        platform::HasEventOfKind(platform::EventKind::KeyDown) || platform::IsQuitPending())
        return true;
    platform::WaitForEvents(10);
    return false;
}
