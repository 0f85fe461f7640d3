// SPDX-License-Identifier: GPL-3.0-or-later
// The movie player's work per picture, on the shipped intro (400 x 300,
// 15 frames a second, so a picture has 66 ms): decoding the next picture,
// seeking to one far away, mapping a decoded picture into a palette, and
// the whole sound track decoded at the mixer's rate.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "Engine/Media/CMoviePalette.h"
#include "Platform/AudioWave.h"
#include "Platform/MovieFile.h"

namespace {

std::unique_ptr<platform::MovieFile> Intro(benchmark::State& state)
{
    auto movie = platform::MovieFile::Open(ZARAVI_TEST_DATA_DIR "/INTRO.AVI");
    if (!movie)
        state.SkipWithError("the data folder has no INTRO.AVI");
    return movie;
}

// Decodes pictures `step` frames apart: 1 plays on, a larger step seeks.
void DecodeEvery(benchmark::State& state, int64_t step)
{
    auto movie = Intro(state);
    if (!movie)
        return;
    std::vector<uint8_t> bgr;
    int64_t frame = 0;
    for (auto _ : state) {
        movie->DecodeFrame(frame, bgr);
        frame = (frame + step) % movie->FrameCount();
        benchmark::DoNotOptimize(bgr.data());
    }
}

void BM_NextPicture(benchmark::State& state) { DecodeEvery(state, 1); }
BENCHMARK(BM_NextPicture)->Unit(benchmark::kMillisecond);

void BM_SeekedPicture(benchmark::State& state) { DecodeEvery(state, 37); }
BENCHMARK(BM_SeekedPicture)->Unit(benchmark::kMillisecond);

void BM_MapPicture(benchmark::State& state)
{
    auto movie = Intro(state);
    if (!movie)
        return;
    std::vector<uint8_t> bgr;
    movie->DecodeFrame(movie->FrameCount() / 2, bgr);
    CMoviePalette::Entries entries{};
    for (int i = 0; i < 256; ++i)
        entries[size_t(i)] = {uint8_t(i), uint8_t((i * 7) & 0xFF), uint8_t(255 - i), 0};
    CMoviePalette palette(entries);
    std::vector<uint8_t> out(size_t(movie->Width()));
    for (auto _ : state) {
        for (int y = 0; y < movie->Height(); ++y)
            palette.ConvertRow(bgr.data() + size_t(y) * size_t(movie->Width()) * 3, 24, movie->Width(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MapPicture)->Unit(benchmark::kMillisecond);

void BM_WholeSoundTrack(benchmark::State& state)
{
    auto movie = Intro(state);
    if (!movie)
        return;
    for (auto _ : state) {
        platform::PcmSound sound;
        movie->DecodeSound(22050, sound);
        benchmark::DoNotOptimize(sound.samples.data());
    }
}
BENCHMARK(BM_WholeSoundTrack)->Unit(benchmark::kMillisecond);

} // namespace
