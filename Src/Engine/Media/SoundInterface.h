// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The engine's sound services as plain functions over the current sound
// manager. Channels are numbered 1 to 8; 0 and -1 mean any channel when
// playing and all channels when stopping or asking. Volumes here run 0-7.
// Without a working sound manager every play returns 0 and every query 0.
#include <cstdint>
#include <string>

struct SSoundEntry;

int16_t ResolveSoundID(int16_t id);
int16_t ChannelToIndex(int16_t channel);
int16_t IndexToChannel(int16_t index);

int16_t PlaySound(int16_t id, int16_t channel, int16_t loop);
int16_t PlayConsecutiveSound(int16_t id, int16_t channel, int16_t loop);
void StopSound(int16_t channel);
int16_t IsSoundPlaying(int16_t channel);
void PreLoadSound(int16_t id);
SSoundEntry* LoadSoundFromData(int16_t id, const uint8_t* bytes, uint32_t count);
void DumpSounds();
void PurgeAllSounds();
void HoldSoundInMemory(int16_t id);
void PauseSound(int16_t channel);
void ResumeSound(int16_t channel);
const uint8_t* GetSoundData(int16_t id);
uint32_t GetSoundLength(int16_t id);
uint32_t GetSoundDuration(int16_t id);
int IsSoundStereo();
int GetSoundBits();
uint32_t GetSoundRate();
uint32_t GetSoundPosition(int16_t channel);
int SetSoundPosition(int16_t channel, uint32_t ms);
int16_t GetMasterVolume();
int SetMasterVolume(int16_t volume);
void SetSoundVolume(int16_t id, int16_t volume);
int VolumeSupported();
int CanRecordSound();
int32_t GetUserPrefsRecord();
// Opens the recording screen for a recorded-sound reference: 1 when the
// user saved a take, 0 otherwise (no valid reference, no input device,
// Cancel). The sound queue is emptied first; the output device stays with
// the sound manager, which plays the take back.
int RecordSound(int16_t id, uint32_t longestMs, const char* title);
int RecordedSoundExists(int16_t id);
int BackupRecordedSound(int16_t id);
int RestoreRecordedSound(int16_t id);
void RestoreAllBackups();
void DeleteAllBackups();

// The user's file named by a recorded-sound reference; false when the id is
// no valid reference or there is no current user.
bool RecordedSoundPath(int16_t id, std::string& path);

// The two volume scales: 0-7 here, 0-127 in the manager. Going there and
// back gives the same step.
int VolumeToManager(int volume);
int VolumeFromManager(int volume);
