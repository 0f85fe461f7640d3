// SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform/AudioCapture.h"

#include "Platform/Trace.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform {

namespace {

// Opens the default input device through SDL and hands back an object whose captured bytes the
// caller pulls from SDL's queue. An installed factory is asked first and takes over completely;
// otherwise the format, the audio subsystem and the presence of a device are checked in turn
// before the open. The returned object owns both the open device and one hold on the audio
// subsystem. A device opens paused, so Start has to be called before Read finds anything.
AudioCaptureFactory& Factory()
{
    static AudioCaptureFactory factory;
    return factory;
}

class SdlAudioCapture final : public AudioCapture {
public:
    explicit SdlAudioCapture(SDL_AudioDeviceID device) : mDevice(device) {}
    // The device is closed while the subsystem is still up. The quit pairs with the
    // SDL_InitSubSystem in OpenAudioCapture, which SDL counts per call.
    ~SdlAudioCapture() override
    {
        SDL_CloseAudioDevice(mDevice);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    SdlAudioCapture(const SdlAudioCapture&) = delete;
    SdlAudioCapture& operator=(const SdlAudioCapture&) = delete;

    void Start() override { SDL_PauseAudioDevice(mDevice, 0); }
    void Stop() override { SDL_PauseAudioDevice(mDevice, 1); }
    size_t Read(uint8_t* out, size_t max) override
    {
        // SDL counts in 32 bits; ask in pieces it can express.
        size_t total = 0;
        // A max of 3,000,000 is asked for as 1,048,576, 1,048,576 and 902,848 bytes. A short
        // answer means the queue has run empty, so Read returns what it has instead of waiting.
        while (total < max) {
            const Uint32 want = Uint32(std::min<size_t>(max - total, 1u << 20));
            const Uint32 got = SDL_DequeueAudio(mDevice, out + total, want);
            total += got;
            if (got < want)
                break;
        }
        return total;
    }

private:
    SDL_AudioDeviceID mDevice;
};

} // namespace

std::unique_ptr<AudioCapture> OpenAudioCapture(const AudioFormat& format, CaptureError& error)
{
    // Cleared first, so an earlier failure left in `error` does not outlive a successful open.
    error = CaptureError::None;
    if (Factory())
        return Factory()(format, error);
    if (format.bits != 8 || format.channels != 1 || format.rate == 0) {
        error = CaptureError::BadFormat;
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Trace("Capture: %s\n", SDL_GetError());
        error = CaptureError::BadDevice;
        return nullptr;
    }
    const char* name = SDL_GetCurrentAudioDriver();
    // The dummy driver captures nothing: no input device. The disk driver
    // reads its input from a file and is a real source.
    if (!name || std::strcmp(name, "dummy") == 0 || SDL_GetNumAudioDevices(1) <= 0) {
        // From here on each failure path must give back the subsystem hold taken above.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        error = CaptureError::BadDevice;
        return nullptr;
    }
    SDL_AudioSpec want;
    // Zeroing leaves the callback null, which is what makes SDL queue the captured data for
    // SDL_DequeueAudio.
    SDL_zero(want);
    want.freq = int(format.rate);
    want.format = AUDIO_U8;
    want.channels = 1;
    want.samples = 1024;
    SDL_AudioSpec have;
    // No changes allowed: SDL converts the hardware's format to ours.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
    if (device == 0) {
        Trace("Capture: cannot open the input device: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        error = CaptureError::Allocated;
        return nullptr;
    }
    return std::make_unique<SdlAudioCapture>(device);
}

AudioCaptureFactory SetAudioCaptureFactory(AudioCaptureFactory factory)
{
    return std::exchange(Factory(), std::move(factory));
}

} // namespace platform
