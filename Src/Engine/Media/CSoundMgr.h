// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The engine's sound manager: plays sound resources on 8 channels of the
// platform's audio driver, keeps the queue of sounds waiting for a channel,
// turns the driver's end-of-sample callback (on the audio thread) into
// channel releases on the main thread, gives the output device away while
// the program is inactive, and keeps temporary backups of the user's
// recorded-sound files.
//
// Channel indexes here are 0-7. A negative index means any channel when
// playing and all channels when stopping or asking; 8 or more means any
// channel when playing and no channel otherwise.
#include "Engine/Core/CCoreApp.h"
#include "Engine/Media/CSoundData.h"
#include "Engine/Media/CSoundHost.h"
#include "Platform/AudioDriver.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

struct SSoundFrame {
    CSoundData data;
    uint32_t size = 0;
};

// One loaded sound, or one queued copy sharing a loaded sound's data.
struct SSoundEntry {
    int16_t id = 0;             // negative: sound -id reversed
    int32_t frameCount = 1;
    std::list<SSoundFrame> frames;
    uint32_t size = 0;
    int16_t channel = -1;
    int32_t pending = 0;
    int32_t loop = 0;
    int32_t copy = 0;
    int32_t purgeable = 1;
    uint32_t rate = 0;
    int16_t volume = 127;

    const SSoundFrame* First() const { return frames.empty() ? nullptr : &frames.front(); }
};

struct SSoundBackup {
    std::string path;
    std::string tempPath;   // empty: the file did not exist when backed up
    // The file existed but no copy could be made: restoring leaves the file
    // as it is rather than deleting a recording it cannot give back.
    bool copyFailed = false;
};

// The sound manager is started with the application's PCM format record;
// a rate of 0 means 22050 Hz, and any width but 16 bits means 8.
using SWaveFormat = SCoreWaveFormat;

class CSoundMgr {
public:
    static constexpr int kChannels = 8;
    static constexpr int kEndSlots = 12;

    // The host gives the manager the application's services; null uses
    // the default host. The first manager made becomes the current one
    // that the procedural sound calls use.
    explicit CSoundMgr(CSoundHost* host = nullptr);
    ~CSoundMgr();
    CSoundMgr(const CSoundMgr&) = delete;
    CSoundMgr& operator=(const CSoundMgr&) = delete;

    CSoundHost& Host() { return *mHost; }
    void SetHost(CSoundHost* host);

    int Init(void* window, const SWaveFormat& format);
    bool IsStarted() const { return mStarted != 0; }
    void Service();

    int PlaySound(int16_t id, int16_t channel, int loop, uint32_t rate, int volume);
    int PlayConsecutiveSound(int16_t id, int16_t channel, int loop, uint32_t rate, int volume);
    int PlaySoundPitched(int16_t id, int16_t channel, int loop, int semitones, int volume);
    void SilenceChannel(int16_t channel);
    void EmptyQueue(int flag);
    void PurgeAllSounds();
    void HoldSoundInMemory(int16_t id, int flag);
    int IsSoundPlaying(int16_t channel);
    int IsSoundInQueue(int16_t channel);
    void PauseChannel(int16_t channel);
    void ResumeChannel(int16_t channel);
    int GetMasterVolume() const;
    int SetMasterVolume(int volume);
    void PlayAtVolume(int16_t id, int volume);

    const uint8_t* GetSoundData(int16_t id);
    uint32_t GetSoundLength(int16_t id);
    uint32_t GetSoundDuration(int16_t id);
    int IsStereo() const { return mOutChannels == 2; }
    int GetBitsPerSample() const { return mOutBits; }
    uint32_t GetSampleRate() const { return mOutRate; }
    uint32_t GetChannelPosition(int16_t channel);
    int SetChannelPosition(int16_t channel, uint32_t ms);

    void ShareDriver(int share);
    void SetDriverOwnership(int take);
    bool IsReleasedOnRequest() const { return mReleasedOnRequest != 0; }
    bool IsDriverHeld() const { return mDriver && mDriverNotHeld == 0; }

    void BackupFile(const std::string& path);
    void RestoreBackupFile(const std::string& path);
    void RestoreAllBackups();
    void DeleteBackupFiles();
    int TestInputDevice();

    // Sound resources.
    SSoundEntry* ReadSoundResource(int16_t id);
    void PreLoadSound(int16_t id) { ReadSoundResource(id); }
    SSoundEntry* LoadSoundFromData(int16_t id, const uint8_t* bytes, uint32_t count);
    void ReplaceSoundData(int16_t id, const uint8_t* bytes, uint32_t count);
    void FreeSoundResource(SSoundEntry* entry);

    // The driver's end-of-sample callback (audio thread): records the end
    // of the sound a voice played, from the voice's user data, for the next
    // Service to drain. Open so that a test can deliver an end event at a
    // moment of its choosing, as the audio thread may.
    static void SoundEndCallback(platform::AudioDriver& driver, int voice);

    // For tests and the procedural calls.
    platform::AudioDriver* Driver() { return mDriver.get(); }
    const std::list<std::unique_ptr<SSoundEntry>>& Sounds() const { return mSounds; }
    const std::list<SSoundBackup>& Backups() const { return mBackups; }
    SSoundEntry* FindEntry(int16_t id);

private:
    struct EndSlot {
        std::atomic<uint32_t> used{0};
        std::atomic<intptr_t> owner{0};
        std::atomic<int32_t> channel{0};
        std::atomic<intptr_t> data{0};
        std::atomic<intptr_t> serial{0};   // which start of the channel ended
    };

    // The first channel with nothing playing; -1 when all are busy.
    int FreeChannel() const;
    int ChooseChannel();
    // Makes the entry wait for the channel and starts it if the channel is free.
    int Queue(SSoundEntry& entry, int16_t channel, int loop, uint32_t rate, int volume);
    bool Busy(int channel) const { return mBusy[channel].load(std::memory_order_relaxed) != 0; }
    void ClearUserData(int channel);
    void StartEntry(SSoundEntry& entry);
    void FreeEntries(bool purgeableOnly);
    platform::AudioFormat OutputFormat() const;
    void CloseDriver();

    CSoundHost* mHost;
    int32_t mStarted = 0;
    std::unique_ptr<platform::AudioDriver> mDriver;
    int32_t mDriverNotHeld = 0;
    int32_t mReleasedOnRequest = 0;
    uint16_t mChannelCount = kChannels;
    uint32_t mOutRate = 22050;
    uint16_t mOutChannels = 1;
    uint16_t mOutBits = 16;
    std::array<std::atomic<uint8_t>, platform::AudioDriver::kVoices> mBusy{};
    // What each channel plays, kept alive while it plays (the voice shares it).
    std::array<std::shared_ptr<const platform::PcmSound>, kChannels> mPlaying{};

    std::list<std::unique_ptr<SSoundEntry>> mSounds;
    std::list<SSoundBackup> mBackups;

    // Written by the audio thread, drained by Service on the main thread:
    // each slot's fields are stored before its used flag (release) and
    // read after it (acquire); Service clears the flag last.
    static std::array<EndSlot, kEndSlots> kEndOfSampleSlots;
};

// The manager the procedural sound calls act on: the first one made,
// until it is destroyed. Null when there is none.
CSoundMgr* GetSoundMgr();
void SetSoundMgr(CSoundMgr* manager);
