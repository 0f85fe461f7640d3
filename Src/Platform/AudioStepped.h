// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An audio driver without a device, driven by the program's clock (a stepped
// clock in tests): every Serve renders as much output as the clock has moved
// since the last one, so sounds play, end and report their end exactly as
// the time that passed says. It keeps a log of what started and ended on
// which voice, and can keep what it rendered.
#include "Platform/AudioDriver.h"

#include <cstdint>
#include <vector>

namespace platform {

class SteppedAudioDriver final : public AudioDriver {
public:
    struct Event {
        uint64_t timeMs;
        int voice;
        bool started;          // false: the sound ended by itself
        size_t frames;         // length of the sound started
        int16_t firstSample;   // to tell test sounds apart
        uint32_t rate;
        int volume;
        int loopCount;
    };

    explicit SteppedAudioDriver(const AudioFormat& format);

    bool Release() override;
    bool Reacquire() override;
    void Serve() override;

    // The next `count` Reacquire calls fail.
    void FailReacquire(int count) { mFailReacquire = count; }
    // Keeps the rendered output in Rendered() (off by default).
    void KeepOutput(bool keep) { mKeep = keep; }

    const std::vector<Event>& Log() const { return mLog; }
    const std::vector<uint8_t>& Rendered() const { return mRendered; }
    void ClearLog() { mLog.clear(); }

protected:
    void OnVoiceStarted(int voice, const PcmSound& sound, uint32_t rate, int volume, int loops) override;
    void OnVoiceEnded(int voice) override;

private:
    uint64_t mLastMs;
    uint64_t mFrameCarry = 0;
    int mFailReacquire = 0;
    bool mKeep = false;
    std::vector<Event> mLog;
    std::vector<uint8_t> mRendered;
    std::vector<uint8_t> mScratch;
};

} // namespace platform
