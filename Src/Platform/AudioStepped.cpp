// SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform/AudioStepped.h"

#include "Platform/Clock.h"

namespace platform {

// Turns elapsed clock time into rendered audio, with no device behind it. Serve works out the
// frames due since the last call and renders them on the caller's thread, which in turn logs the
// sounds that end. Time spent released is skipped, not caught up.
SteppedAudioDriver::SteppedAudioDriver(const AudioFormat& format)
    : AudioDriver(format), mLastMs(NowMilliseconds())
{
}

bool SteppedAudioDriver::Release()
{
    // Renders the time up to this moment while the driver still counts as held.
    Serve();
    SetHeld(false);
    return true;
}

bool SteppedAudioDriver::Reacquire()
{
    if (mFailReacquire > 0) {
        --mFailReacquire;
        return false;
    }
    // Restarts the count from now, so the released time produces no output.
    mLastMs = NowMilliseconds();
    mFrameCarry = 0;
    SetHeld(true);
    return true;
}

void SteppedAudioDriver::Serve()
{
    const uint64_t now = NowMilliseconds();
    if (!Held() || now <= mLastMs) {
        mLastMs = now > mLastMs ? now : mLastMs;
        return;
    }
    // Frames due for the time passed, keeping the remainder so that no
    // fraction of a frame is lost between calls.
    const uint64_t scaled = (now - mLastMs) * Format().rate + mFrameCarry;
    // At 22050 Hz, 5 ms gives 110250: 110 frames and a carry of 250. The fourth such call reaches
    // 111000 and yields 111 frames, 441 in all for 20 ms.
    const size_t frames = size_t(scaled / 1000);
    mFrameCarry = scaled % 1000;
    mLastMs = now;
    if (frames == 0)
        return;
    mScratch.resize(frames * Format().BytesPerFrame());
    Render(mScratch.data(), frames);
    if (mKeep)
        mRendered.insert(mRendered.end(), mScratch.begin(), mScratch.end());
}

void SteppedAudioDriver::OnVoiceStarted(int voice, const PcmSound& sound, uint32_t rate, int volume, int loops)
{
    mLog.push_back({NowMilliseconds(), voice, true, sound.Frames(),
                    sound.samples.empty() ? int16_t(0) : sound.samples[0], rate, volume, loops});
}

void SteppedAudioDriver::OnVoiceEnded(int voice)
{
    mLog.push_back({NowMilliseconds(), voice, false, 0, 0, 0, 0, 0});
}

} // namespace platform
