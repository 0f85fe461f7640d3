// SPDX-License-Identifier: GPL-3.0-or-later
// Movie files: arbitrary bytes opened as a movie, a few of its pictures
// decoded in and out of order, and its sound when the movie is short.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/AudioWave.h"
#include "Platform/MovieFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto movie = platform::MovieFile::OpenMemory(std::vector<uint8_t>(data, data + size));
    if (!movie)
        return 0;
    std::vector<uint8_t> picture;
    const int64_t frames = movie->FrameCount();
    // A bounded number of pictures: forwards, then back to the start, then
    // the last.
    for (int64_t i = 0; i < frames && i < 4; ++i)
        movie->DecodeFrame(i, picture);
    movie->DecodeFrame(0, picture);
    movie->DecodeFrame(frames - 1, picture);
    movie->DecodeFrame(frames, picture);
    if (frames <= 64) {
        platform::PcmSound sound;
        movie->DecodeSound(8000, sound);
    }
    return 0;
}
