// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Media/SoundInterface.h"

#include "Engine/Core/CResMgr.h"
#include "Engine/Media/CRecordDlg.h"
#include "Engine/Media/CSoundMgr.h"
#include "Engine/Media/SoundPayload.h"
#include "Platform/Trace.h"

#include <algorithm>
#include <sys/stat.h>
#include <vector>

using platform::Trace;

namespace {

// Plain functions over the current sound manager, translating ids, channel numbers and volumes on
// the way. Callers count channels from 1 to 8, with 0 or -1 for any or all, while the manager
// counts from 0 and takes negatives for that. Playing, stopping and positions go through this gate
// and do nothing unless the manager was started. Loading by data, lengths, master volume and
// backups need only a manager that exists.
CSoundMgr* Manager()
{
    CSoundMgr* manager = GetSoundMgr();
    return manager && manager->IsStarted() ? manager : nullptr;
}

// Turns the manager's -1 for failure into 0, and 0 to 7 into 1 to 8.
int16_t ToChannel(int index) { return index < 0 ? 0 : int16_t(index + 1); }

} // namespace

// The host sees only the magnitude and the sign is put back afterwards, since it marks a reversed
// sound. If the host maps 12 to 5012, then -12 becomes -5012. Without a manager the id comes back
// unchanged.
int16_t ResolveSoundID(int16_t id)
{
    CSoundMgr* manager = GetSoundMgr();
    if (!manager || id == 0)
        return id;
    const int32_t magnitude = id < 0 ? -int32_t(id) : int32_t(id);
    const int32_t resolved = manager->Host().ResolveResourceId(magnitude);
    return int16_t(id < 0 ? -resolved : resolved);
}

// Channel 3 becomes index 2. Values below -1 stay negative and so still mean any or all channels
// to the manager; callers for whom that is wrong must check the range first.
int16_t ChannelToIndex(int16_t channel) { return channel == 0 || channel == -1 ? int16_t(-1) : int16_t(channel - 1); }
int16_t IndexToChannel(int16_t index) { return int16_t(index + 1); }

int VolumeToManager(int volume)
{
    volume = std::clamp(volume, 0, 7);
    // Rounded up, so that the way back (× 7 / 127, truncated) finds the step.
    return (volume * 127 + 6) / 7;
}

int VolumeFromManager(int volume) { return std::clamp(volume, 0, 127) * 7 / 127; }

// Returns the channel from 1 to 8, or 0 if nothing was played. The host's default rate is passed
// so that StartEntry leaves a wave at its recorded speed, and -1 selects the master volume.
int16_t PlaySound(int16_t id, int16_t channel, int16_t loop)
{
    Trace("PlaySound (%d)\n", int(id));
    CSoundMgr* manager = Manager();
    if (id == 0 || !manager)
        return 0;
    return ToChannel(manager->PlaySound(ResolveSoundID(id), ChannelToIndex(channel), loop,
                                        manager->Host().GetSampleRate(), -1));
}

// Waits for the channel to finish where PlaySound would cut it off. The returned channel may
// therefore still be playing an earlier sound.
int16_t PlayConsecutiveSound(int16_t id, int16_t channel, int16_t loop)
{
    Trace("PlayConsecutiveSound (%d, %d)\n", int(id), int(channel));
    CSoundMgr* manager = Manager();
    if (id == 0 || !manager)
        return 0;
    return ToChannel(manager->PlayConsecutiveSound(ResolveSoundID(id), ChannelToIndex(channel), loop,
                                                   manager->Host().GetSampleRate(), -1));
}

// Stops what is playing but leaves the queue, so a sound waiting for the channel starts at the
// next Service. DumpSounds clears both.
void StopSound(int16_t channel)
{
    if (CSoundMgr* manager = Manager())
        manager->SilenceChannel(ChannelToIndex(channel));
}

int16_t IsSoundPlaying(int16_t channel)
{
    CSoundMgr* manager = Manager();
    if (!manager)
        return 0;
    // A number outside 1 to 8 (other than 0 and -1) names no channel.
    if (channel < -1 || channel > CSoundMgr::kChannels)
        return 0;
    const int16_t index = ChannelToIndex(channel);
    // A sound still waiting counts as playing, so a caller polling this does not see a gap between
    // consecutive sounds.
    return manager->IsSoundPlaying(index) || manager->IsSoundInQueue(index) ? 1 : 0;
}

void PreLoadSound(int16_t id)
{
    Trace("PreLoadSound (%d)\n", int(id));
    // Without a working manager nothing would ever play it.
    if (CSoundMgr* manager = Manager(); manager && id != 0)
        manager->PreLoadSound(ResolveSoundID(id));
}

// The id is stored as given, without ResolveSoundID, while GetSoundData and PlaySound resolve
// theirs. They find this entry only if the host maps the id to itself, or if the caller passes a
// resolved id.
SSoundEntry* LoadSoundFromData(int16_t id, const uint8_t* bytes, uint32_t count)
{
    CSoundMgr* manager = GetSoundMgr();
    return manager ? manager->LoadSoundFromData(id, bytes, count) : nullptr;
}

// Stops everything and frees the loaded sounds except held ones; PurgeAllSounds frees those too.
void DumpSounds()
{
    Trace("DumpSounds()\n");
    if (CSoundMgr* manager = GetSoundMgr())
        manager->EmptyQueue(1);
}

void PurgeAllSounds()
{
    Trace("PurgeAllSounds()\n");
    if (CSoundMgr* manager = GetSoundMgr())
        manager->PurgeAllSounds();
}

void HoldSoundInMemory(int16_t id)
{
    Trace("HoldSoundInMemory (%d)\n", int(id));
    // The 0 means not purgeable. The sound must be loaded already, for example by PreLoadSound, or
    // nothing is marked.
    if (CSoundMgr* manager = GetSoundMgr())
        manager->HoldSoundInMemory(ResolveSoundID(id), 0);
}

void PauseSound(int16_t channel)
{
    if (CSoundMgr* manager = Manager())
        manager->PauseChannel(ChannelToIndex(channel));
}

void ResumeSound(int16_t channel)
{
    if (CSoundMgr* manager = Manager())
        manager->ResumeChannel(ChannelToIndex(channel));
}

const uint8_t* GetSoundData(int16_t id)
{
    CSoundMgr* manager = GetSoundMgr();
    return manager ? manager->GetSoundData(ResolveSoundID(id)) : nullptr;
}

uint32_t GetSoundLength(int16_t id)
{
    CSoundMgr* manager = GetSoundMgr();
    return manager ? manager->GetSoundLength(ResolveSoundID(id)) : 0;
}

uint32_t GetSoundDuration(int16_t id)
{
    CSoundMgr* manager = GetSoundMgr();
    return manager ? manager->GetSoundDuration(ResolveSoundID(id)) : 0;
}

int IsSoundStereo()
{
    CSoundMgr* manager = GetSoundMgr();
    return manager ? manager->IsStereo() : 0;
}

int GetSoundBits()
{
    CSoundMgr* manager = GetSoundMgr();
    return manager ? manager->GetBitsPerSample() : 0;
}

uint32_t GetSoundRate()
{
    CSoundMgr* manager = GetSoundMgr();
    return manager ? manager->GetSampleRate() : 0;
}

uint32_t GetSoundPosition(int16_t channel)
{
    CSoundMgr* manager = Manager();
    return manager ? manager->GetChannelPosition(ChannelToIndex(channel)) : 0;
}

int SetSoundPosition(int16_t channel, uint32_t ms)
{
    CSoundMgr* manager = Manager();
    return manager ? manager->SetChannelPosition(ChannelToIndex(channel), ms) : 0;
}

int16_t GetMasterVolume()
{
    CSoundMgr* manager = GetSoundMgr();
    return manager ? int16_t(VolumeFromManager(manager->GetMasterVolume())) : 0;
}

int SetMasterVolume(int16_t volume)
{
    CSoundMgr* manager = GetSoundMgr();
    // The manager reports success as 0; here 1 is success, and 0 also covers a missing manager.
    return manager && manager->SetMasterVolume(VolumeToManager(volume)) == 0 ? 1 : 0;
}

// Sets the master volume, which stays changed for later sounds, and does not return until the
// sound ends or input arrives.
void SetSoundVolume(int16_t id, int16_t volume)
{
    if (CSoundMgr* manager = Manager())
        manager->PlayAtVolume(ResolveSoundID(id), VolumeToManager(volume));
}

int VolumeSupported()
{
    // Our mixer sets every voice's volume itself, so a device that opened
    // supports volume; without one there is nothing to ask.
    CSoundMgr* manager = Manager();
    if (!manager || !manager->Driver()) {
        Trace("Could not get device capabilities in VolumeSupported()\n");
        return 0;
    }
    return 4;
}

int CanRecordSound()
{
    CSoundMgr* manager = GetSoundMgr();
    // The host is asked for permission only after the input device has passed its test.
    return manager && manager->TestInputDevice() && manager->Host().AllowRecording() != 0 ? 1 : 0;
}

int32_t GetUserPrefsRecord()
{
    CSoundMgr* manager = GetSoundMgr();
    return manager ? manager->Host().UserPrefsFifthValue() : 0;
}

// Finds the user file a recorded-sound resource refers to, whether or not that file exists yet.
// Reversed ids are refused. True also guarantees that a current manager exists, which the backup
// functions below rely on.
bool RecordedSoundPath(int16_t id, std::string& path)
{
    CSoundMgr* manager = GetSoundMgr();
    if (!manager || id <= 0)
        return false;
    CSoundHost& host = manager->Host();
    const int32_t resolved = host.ResolveResourceId(id);
    bool openedHere = false;
    CResMgr* resources = host.OpenResMgr(resolved, openedHere);
    if (!resources)
        return false;
    bool ok = false;
    if (SResDirEntry* entry = resources->FindEntry(restag::kSND, resolved)) {
        // Only the header and the name are read: a reference is short.
        std::vector<uint8_t> head(std::min<uint32_t>(entry->size, 4 + kRecordedNameBuffer));
        SoundPayload payload;
        if (!head.empty() && resources->ReadAt(head.data(), entry, uint32_t(head.size()), 0) &&
            ParseSoundPayload(head.data(), head.size(), payload) && payload.kind == SoundPayloadKind::Recorded)
            ok = host.UserFilePath(payload.fileName, path);
    }
    // A module opened by this call is closed again on failure only; after success it stays open,
    // as in ReadSoundResource.
    if (openedHere && !ok)
        host.CloseModuleResFile(resolved / 1000);
    return ok;
}

int RecordSound(int16_t id, uint32_t longestMs, const char* title)
{
    std::string path;
    if (!RecordedSoundPath(id, path))
        return 0;
    if (CSoundMgr* manager = Manager())
        manager->EmptyQueue(0);
    CRecordDlg dialog(title ? title : "", path, longestMs, 50, 0x0000FFu);
    return dialog.DoModal(RecordScreenInput(title && *title));
}

int RecordedSoundExists(int16_t id)
{
    std::string path;
    struct stat info;
    // A directory of that name does not count, matching the regular-file test made when the sound
    // is loaded.
    return RecordedSoundPath(id, path) && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? 1 : 0;
}

// A result of 1 means that the resource names a user file, not that a copy was made; BackupFile
// returns nothing to tell.
int BackupRecordedSound(int16_t id)
{
    std::string path;
    if (!RecordedSoundPath(id, path))
        return 0;
    GetSoundMgr()->BackupFile(path);
    return 1;
}

int RestoreRecordedSound(int16_t id)
{
    std::string path;
    if (!RecordedSoundPath(id, path))
        return 0;
    GetSoundMgr()->RestoreBackupFile(path);
    return 1;
}

void RestoreAllBackups()
{
    if (CSoundMgr* manager = GetSoundMgr())
        manager->RestoreAllBackups();
}

// The manager's destructor does the same, so any restore has to come before either.
void DeleteAllBackups()
{
    if (CSoundMgr* manager = GetSoundMgr())
        manager->DeleteBackupFiles();
}
