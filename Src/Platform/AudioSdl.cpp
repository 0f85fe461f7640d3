// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL playback device behind the audio driver, the factory that picks
// it, and the capture-device test.
#include "Platform/AudioDriver.h"
#include "Platform/Trace.h"

#include <SDL.h>

#include <cstring>

namespace platform {
namespace {

// Connects the voice mixer to an SDL output device whose audio thread calls back for each block of
// sound. Opening goes through the installed factory if there is one; otherwise it starts SDL's
// audio subsystem, builds the driver and opens the device. The driver inherits that subsystem hold
// and gives it back when destroyed, while releasing it closes just the device. The capture test
// shares the same format set-up but takes and drops its own hold.
SDL_AudioSpec WantedSpec(const AudioFormat& format, SDL_AudioCallback callback, void* user)
{
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = int(format.rate);
    want.format = format.bits == 16 ? AUDIO_S16LSB : AUDIO_U8;
    want.channels = uint8_t(format.channels);
    want.samples = 512;
    want.callback = callback;
    want.userdata = user;
    return want;
}

// True when SDL has a real audio back end; the dummy one plays nothing and
// counts as no device.
bool StartAudioSubsystem()
{
    // On success the caller owes one SDL_QuitSubSystem; on failure nothing is left held.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Trace("Audio: %s\n", SDL_GetError());
        return false;
    }
    const char* name = SDL_GetCurrentAudioDriver();
    if (!name || std::strcmp(name, "dummy") == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

// Must be created after StartAudioSubsystem has succeeded, since the destructor gives back the
// hold taken there.
class SdlAudioDriver final : public AudioDriver {
public:
    explicit SdlAudioDriver(const AudioFormat& format) : AudioDriver(format) {}
    ~SdlAudioDriver() override
    {
        // Closing ends the callbacks before the base class, with its voices and lock, is torn
        // down; Fill must not run on a half-destroyed driver.
        Close();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool Open()
    {
        SDL_AudioSpec want = WantedSpec(Format(), &SdlAudioDriver::Fill, this);
        SDL_AudioSpec have;
        // No changes allowed: SDL converts our format to the hardware's.
        mDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (mDevice == 0) {
            Trace("Audio: cannot open the output device: %s\n", SDL_GetError());
            return false;
        }
        // SDL opens devices paused, so Fill is first called after this.
        SDL_PauseAudioDevice(mDevice, 0);
        return true;
    }

    // Voices keep their status and position while the device is closed, because only rendering
    // moves them on. Playback continues from there after Reacquire.
    bool Release() override
    {
        Close();
        SetHeld(false);
        return true;
    }

    bool Reacquire() override
    {
        // A device that is still open is kept. If opening fails, the held flag stays as it was and
        // the call can be repeated.
        if (mDevice == 0 && !Open())
            return false;
        SetHeld(true);
        return true;
    }

private:
    void Close()
    {
        if (mDevice != 0) {
            SDL_CloseAudioDevice(mDevice);
            // Zero marks the device as closed, so a Release followed by destruction closes it
            // once.
            mDevice = 0;
        }
    }

    static void SDLCALL Fill(void* user, Uint8* stream, int bytes)
    {
        auto* self = static_cast<SdlAudioDriver*>(user);
        // SDL counts bytes and Render counts frames: 2048 bytes of 16-bit stereo are 512 frames.
        self->Render(stream, size_t(bytes) / self->Format().BytesPerFrame());
    }

    SDL_AudioDeviceID mDevice = 0;
};

AudioDriverFactory& Factory()
{
    static AudioDriverFactory factory;
    return factory;
}

} // namespace

std::unique_ptr<AudioDriver> OpenAudioDriver(const AudioFormat& format)
{
    if (Factory())
        return Factory()(format);
    if (!StartAudioSubsystem())
        return nullptr;
    auto driver = std::make_unique<SdlAudioDriver>(format);
    // On failure the driver's destructor gives back the subsystem, so no quit is needed here.
    if (!driver->Open())
        return nullptr;
    Trace("Audio: %s, %u Hz, %u bits, %u channel(s)\n", SDL_GetCurrentAudioDriver(), format.rate,
          unsigned(format.bits), unsigned(format.channels));
    return driver;
}

AudioDriverFactory SetAudioDriverFactory(AudioDriverFactory factory)
{
    AudioDriverFactory old = std::move(Factory());
    Factory() = std::move(factory);
    return old;
}

bool CanCaptureAudio(const AudioFormat& format)
{
    if (!StartAudioSubsystem())
        return false;
    bool ok = false;
    if (SDL_GetNumAudioDevices(1) > 0) {
        SDL_AudioSpec want = WantedSpec(format, nullptr, nullptr);
        SDL_AudioSpec have;
        // Queued capture (no callback); opened only to ask, then closed.
        const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
        if (device != 0) {
            SDL_CloseAudioDevice(device);
            ok = true;
        }
    }
    // Reached whether or not the device opened, to balance StartAudioSubsystem.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return ok;
}

} // namespace platform
