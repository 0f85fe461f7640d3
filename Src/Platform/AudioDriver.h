// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The digital sound driver under the sound manager: a set of voices that we
// mix ourselves into one output stream. Each voice plays one decoded sound
// with its own volume, rate and loop count, can be paused, resumed and moved,
// and reports the end of a sound through a callback that runs on the thread
// that renders the output (SDL's audio thread for a real device).
//
// Every voice operation takes the mixer's lock. The end callback is called
// with that lock held: it may only use the lock-free queries (LoopCount,
// UserData) and its own data.
#include "Platform/AudioWave.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

enum class VoiceStatus : int {
    Done = 2,      // nothing playing: never started, ended or stopped for good
    Playing = 4,
    Stopped = 8,   // paused; resumes where it stopped
};

class AudioDriver {
public:
    static constexpr int kVoices = 9;
    static constexpr int kUserWords = 8;
    static constexpr int kMaxVolume = 127;
    using EndCallback = void (*)(AudioDriver& driver, int voice);

    virtual ~AudioDriver() = default;
    AudioDriver(const AudioDriver&) = delete;
    AudioDriver& operator=(const AudioDriver&) = delete;

    const AudioFormat& Format() const { return mFormat; }

    // Gives the output device back to the system, or takes it again. While
    // released nothing advances. False when the device could not be had.
    virtual bool Release() = 0;
    virtual bool Reacquire() = 0;
    bool Held() const { return mHeld; }
    // Periodic work on the caller's thread; a clock-driven driver renders here.
    virtual void Serve() {}

    // Voice set-up: clears the sound and resets volume, rate and loop count.
    void InitVoice(int voice);
    // The sound to play; its rate becomes the voice's rate. Kept alive by
    // the voice until it is initialised again.
    void SetSound(int voice, std::shared_ptr<const PcmSound> sound);
    void SetRate(int voice, uint32_t rate);
    void SetVolume(int voice, int volume);             // 0-127
    void SetLoopCount(int voice, int count);           // 0 endless, n plays n times
    void SetEndCallback(int voice, EndCallback callback);
    void Start(int voice);                             // from the start
    void Stop(int voice);                              // pause
    void Resume(int voice);
    void End(int voice);                               // stop for good; no end event
    VoiceStatus Status(int voice) const;
    size_t Position(int voice) const;                  // in frames of the sound
    void SetPosition(int voice, size_t frame);
    size_t Length(int voice) const;                    // frames of the sound

    int LoopCount(int voice) const;
    intptr_t UserData(int voice, int word) const;
    void SetUserData(int voice, int word, intptr_t value);

    int MasterVolume() const;
    void SetMasterVolume(int volume);

    // Mixes frames of output in the driver's format into `out`
    // (frames × BytesPerFrame bytes). Ended voices call their end callback.
    void Render(uint8_t* out, size_t frames);

protected:
    explicit AudioDriver(const AudioFormat& format);
    void SetHeld(bool held) { mHeld = held; }
    // Observers for drivers that keep a record; called with the lock held.
    virtual void OnVoiceStarted(int /*voice*/, const PcmSound& /*sound*/, uint32_t /*rate*/, int /*volume*/,
                                int /*loops*/) {}
    virtual void OnVoiceEnded(int /*voice*/) {}

private:
    struct Voice {
        std::shared_ptr<const PcmSound> sound;
        VoiceStatus status = VoiceStatus::Done;
        uint32_t rate = 22050;
        int volume = kMaxVolume;
        std::atomic<int> loopCount{1};
        uint64_t position = 0;        // frames, 32.32 fixed point
        EndCallback callback = nullptr;
        std::array<std::atomic<intptr_t>, kUserWords> user{};
    };
    static bool Valid(int voice) { return voice >= 0 && voice < kVoices; }

    AudioFormat mFormat;
    bool mHeld = true;
    mutable std::mutex mLock;
    std::array<Voice, kVoices> mVoices;
    std::atomic<int> mMaster{kMaxVolume};
    std::vector<int32_t> mMix;
};

// Opens the output device: an SDL playback device in the format asked for
// (SDL converts to what the hardware has). Nothing when there is no device
// or SDL runs on its dummy audio driver; the program then runs silent.
// A factory installed with SetAudioDriverFactory takes its place (tests).
std::unique_ptr<AudioDriver> OpenAudioDriver(const AudioFormat& format);

using AudioDriverFactory = std::function<std::unique_ptr<AudioDriver>(const AudioFormat&)>;
// Returns the previous factory; an empty function restores the SDL device.
AudioDriverFactory SetAudioDriverFactory(AudioDriverFactory factory);

// Whether a capture device accepts the format (the recording test).
bool CanCaptureAudio(const AudioFormat& format);

} // namespace platform
