// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sound capture from the input device: 8-bit unsigned mono samples at the
// rate asked for, read by the caller from SDL's capture queue (no callback
// thread). Opening reports why it failed in the wave-device terms the
// recording screen shows messages for. A factory installed with
// SetAudioCaptureFactory takes the device's place (tests script the input).
#include "Platform/AudioWave.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

enum class CaptureError { None, BadDevice, Allocated, NoMemory, BadFormat, Unknown };

class AudioCapture {
public:
    virtual ~AudioCapture() = default;
    // Starts (or resumes) the flow of samples; before it nothing is queued.
    virtual void Start() = 0;
    // Stops the flow; what was captured stays readable.
    virtual void Stop() = 0;
    // Moves up to `max` captured bytes into `out`; the count moved.
    virtual size_t Read(uint8_t* out, size_t max) = 0;
};

std::unique_ptr<AudioCapture> OpenAudioCapture(const AudioFormat& format, CaptureError& error);

using AudioCaptureFactory = std::function<std::unique_ptr<AudioCapture>(const AudioFormat&, CaptureError&)>;
// Returns the previous factory; an empty function restores the SDL device.
AudioCaptureFactory SetAudioCaptureFactory(AudioCaptureFactory factory);

} // namespace platform
