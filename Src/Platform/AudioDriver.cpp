// SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform/AudioDriver.h"

#include <algorithm>

namespace platform {

// Mixes up to nine voices into one interleaved stream in 32-bit sums, then narrows the result to 8
// or 16 bits. The control calls change a voice's state under the lock, and Render reads and
// advances that same state under it, so a change falls between two renders. Loop counts, user
// words and the master volume are atomics that can be read without the lock. The constructor
// forces the format to mono or stereo, 8 or 16 bits and a non-zero rate, because Render divides by
// the rate and relies on the other two.
AudioDriver::AudioDriver(const AudioFormat& format) : mFormat(format)
{
    if (mFormat.channels != 2)
        mFormat.channels = 1;
    if (mFormat.bits != 16)
        mFormat.bits = 8;
    if (mFormat.rate == 0)
        mFormat.rate = 22050;
    // Room for 8192 frames, allocated once so that Render need not allocate on the audio thread.
    // Longer requests are mixed in several chunks.
    mMix.resize(8192u * mFormat.channels);
    for (auto& v : mVoices)
        v.rate = mFormat.rate;
}

// The end callback and the user words are left as they were; only the playback state is reset.
void AudioDriver::InitVoice(int voice)
{
    if (!Valid(voice))
        return;
    std::shared_ptr<const PcmSound> old;
    {
        std::lock_guard lock(mLock);
        Voice& v = mVoices[voice];
        old = std::move(v.sound);
        v.sound.reset();
        v.status = VoiceStatus::Done;
        v.rate = mFormat.rate;
        v.volume = kMaxVolume;
        v.loopCount = 1;
        v.position = 0;
    }
    // `old` is freed here, on the caller's thread, never on the audio thread.
}

void AudioDriver::SetSound(int voice, std::shared_ptr<const PcmSound> sound)
{
    if (!Valid(voice))
        return;
    std::lock_guard lock(mLock);
    Voice& v = mVoices[voice];
    std::swap(v.sound, sound);
    v.status = VoiceStatus::Done;
    v.position = 0;
    // A sound with rate 0 leaves the voice's rate alone, so the rate stays non-zero.
    if (v.sound && v.sound->rate)
        v.rate = v.sound->rate;
    // The previous sound, now in `sound`, is released after the lock.
}

void AudioDriver::SetRate(int voice, uint32_t rate)
{
    if (!Valid(voice) || rate == 0)
        return;
    std::lock_guard lock(mLock);
    mVoices[voice].rate = rate;
}

void AudioDriver::SetVolume(int voice, int volume)
{
    if (!Valid(voice))
        return;
    std::lock_guard lock(mLock);
    mVoices[voice].volume = std::clamp(volume, 0, kMaxVolume);
}

void AudioDriver::SetLoopCount(int voice, int count)
{
    if (!Valid(voice))
        return;
    std::lock_guard lock(mLock);
    // Negative counts become 0, which Render treats as endless.
    mVoices[voice].loopCount = std::max(count, 0);
}

void AudioDriver::SetEndCallback(int voice, EndCallback callback)
{
    if (!Valid(voice))
        return;
    std::lock_guard lock(mLock);
    mVoices[voice].callback = callback;
}

// Rewinds but does not restore the loop count, which Render counts down as it plays. After a sound
// set to 3 has run out the count is 1, so another Start plays it once unless SetLoopCount is
// called again.
void AudioDriver::Start(int voice)
{
    if (!Valid(voice))
        return;
    std::lock_guard lock(mLock);
    Voice& v = mVoices[voice];
    v.position = 0;
    v.status = v.sound ? VoiceStatus::Playing : VoiceStatus::Done;
    if (v.sound)
        OnVoiceStarted(voice, *v.sound, v.rate, v.volume, v.loopCount.load(std::memory_order_relaxed));
}

// Only a playing voice can be paused. A finished one stays Done, so a later Resume cannot bring it
// back.
void AudioDriver::Stop(int voice)
{
    if (!Valid(voice))
        return;
    std::lock_guard lock(mLock);
    Voice& v = mVoices[voice];
    if (v.status == VoiceStatus::Playing)
        v.status = VoiceStatus::Stopped;
}

void AudioDriver::Resume(int voice)
{
    if (!Valid(voice))
        return;
    std::lock_guard lock(mLock);
    Voice& v = mVoices[voice];
    if (v.status == VoiceStatus::Stopped && v.sound)
        v.status = VoiceStatus::Playing;
}

// Changes the status alone: the sound and the position stay, and since Render skips the voice, no
// callback follows.
void AudioDriver::End(int voice)
{
    if (!Valid(voice))
        return;
    std::lock_guard lock(mLock);
    mVoices[voice].status = VoiceStatus::Done;
}

VoiceStatus AudioDriver::Status(int voice) const
{
    if (!Valid(voice))
        return VoiceStatus::Done;
    std::lock_guard lock(mLock);
    return mVoices[voice].status;
}

size_t AudioDriver::Position(int voice) const
{
    if (!Valid(voice))
        return 0;
    std::lock_guard lock(mLock);
    return size_t(mVoices[voice].position >> 32);
}

void AudioDriver::SetPosition(int voice, size_t frame)
{
    if (!Valid(voice))
        return;
    std::lock_guard lock(mLock);
    Voice& v = mVoices[voice];
    const size_t length = v.sound ? v.sound->Frames() : 0;
    // The whole frame number lives in the upper 32 bits. A frame past the end is held to the
    // length, where the next Render of a playing voice loops or ends it.
    v.position = uint64_t(std::min(frame, length)) << 32;
}

size_t AudioDriver::Length(int voice) const
{
    if (!Valid(voice))
        return 0;
    std::lock_guard lock(mLock);
    return mVoices[voice].sound ? mVoices[voice].sound->Frames() : 0;
}

int AudioDriver::LoopCount(int voice) const
{
    return Valid(voice) ? mVoices[voice].loopCount.load(std::memory_order_relaxed) : 0;
}

intptr_t AudioDriver::UserData(int voice, int word) const
{
    if (!Valid(voice) || word < 0 || word >= kUserWords)
        return 0;
    return mVoices[voice].user[word].load(std::memory_order_relaxed);
}

void AudioDriver::SetUserData(int voice, int word, intptr_t value)
{
    if (Valid(voice) && word >= 0 && word < kUserWords)
        mVoices[voice].user[word].store(value, std::memory_order_relaxed);
}

int AudioDriver::MasterVolume() const
{
    return mMaster.load(std::memory_order_relaxed);
}

void AudioDriver::SetMasterVolume(int volume)
{
    mMaster.store(std::clamp(volume, 0, kMaxVolume), std::memory_order_relaxed);
}

void AudioDriver::Render(uint8_t* out, size_t frames)
{
    const size_t outChannels = mFormat.channels;
    std::lock_guard lock(mLock);
    // Read once, so that one call uses a single master volume throughout.
    const int master = mMaster.load(std::memory_order_relaxed);
    while (frames > 0) {
        const size_t chunk = std::min(frames, mMix.size() / outChannels);
        std::fill(mMix.begin(), mMix.begin() + ptrdiff_t(chunk * outChannels), 0);
        for (int index = 0; index < kVoices; ++index) {
            Voice& v = mVoices[index];
            if (v.status != VoiceStatus::Playing || !v.sound)
                continue;
            const PcmSound& s = *v.sound;
            const size_t length = s.Frames();
            const int16_t* samples = s.samples.data();
            // Source frames per output frame in 32.32 fixed point. An 11025 Hz voice in a 22050 Hz
            // output steps by 0x80000000, half a frame, so each source frame is used twice.
            const uint64_t step = (uint64_t(v.rate) << 32) / mFormat.rate;
            const int32_t gain = v.volume * master;   // up to 127 × 127
            // An empty sound ends at once, even when set to loop endlessly, because there is no
            // sample to read.
            bool ended = length == 0;
            for (size_t f = 0; f < chunk && !ended; ++f) {
                size_t at = size_t(v.position >> 32);
                if (at >= length) {
                    // The count is what remains, including the current pass. With 3, the first two
                    // ends lower it to 2 and then 1, and the third ends the voice. A count of 0 is
                    // never lowered, so it loops forever.
                    const int loops = v.loopCount.load(std::memory_order_relaxed);
                    if (loops == 1) {
                        ended = true;
                        break;
                    }
                    if (loops > 1)
                        v.loopCount.store(loops - 1, std::memory_order_relaxed);
                    // Subtracting the length instead of going to zero keeps the fraction, so the
                    // loop joins without a jump in timing.
                    v.position -= uint64_t(length) << 32;
                    at = size_t(v.position >> 32);
                    // When one step is longer than the whole sound, a single subtraction can still
                    // land past the end; the sound then restarts at frame 0.
                    if (at >= length) {
                        v.position = 0;
                        at = 0;
                    }
                }
                int32_t left;
                int32_t right;
                if (s.channels == 2) {
                    left = samples[2 * at];
                    right = samples[2 * at + 1];
                } else {
                    left = right = samples[at];
                }
                int32_t* mix = &mMix[f * outChannels];
                if (outChannels == 2) {
                    // The largest product, 32768 × 16129 = 528,482,304, fits in 32 bits. Dividing
                    // after multiplying keeps the precision, and full volume on both levels gives
                    // the sample back unchanged.
                    mix[0] += left * gain / (kMaxVolume * kMaxVolume);
                    mix[1] += right * gain / (kMaxVolume * kMaxVolume);
                } else {
                    mix[0] += (left + right) / 2 * gain / (kMaxVolume * kMaxVolume);
                }
                v.position += step;
            }
            // Catches a sound whose last frame was the last one of this chunk, so its end is
            // reported now and not a chunk later.
            if (!ended && size_t(v.position >> 32) >= length && v.loopCount.load(std::memory_order_relaxed) == 1)
                ended = true;
            if (ended) {
                // Status and position are settled before the observer and the callback run. The
                // position is set to the length exactly, since the last step may have overshot it.
                v.status = VoiceStatus::Done;
                v.position = uint64_t(length) << 32;
                OnVoiceEnded(index);
                if (v.callback)
                    v.callback(*this, index);
            }
        }
        const size_t count = chunk * outChannels;
        if (mFormat.bits == 16) {
            for (size_t i = 0; i < count; ++i) {
                // The voices are summed unclipped and limited only here, so loud voices of
                // opposite sign can still cancel out.
                const int16_t value = int16_t(std::clamp(mMix[i], -32768, 32767));
                out[2 * i] = uint8_t(value & 0xFF);
                out[2 * i + 1] = uint8_t((value >> 8) & 0xFF);
            }
            out += count * 2;
        } else {
            // The high byte moved to unsigned: -32768 gives 0, silence gives 128 and 32767 gives
            // 255.
            for (size_t i = 0; i < count; ++i)
                out[i] = uint8_t((std::clamp(mMix[i], -32768, 32767) >> 8) + 128);
            out += count;
        }
        frames -= chunk;
    }
}

} // namespace platform
