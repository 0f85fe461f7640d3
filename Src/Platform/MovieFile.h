// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A movie file read and decoded in process: the pictures of its first video
// track as rows of blue, green and red bytes, frame by frame in any order,
// and its first sound track as one decoded sound. Only AVI and Matroska
// files with the codecs below are taken; anything else, and any file whose
// pictures are larger than the screen or more than kMaxFrames, is refused
// with a reason. Reading never goes past what the file holds, and every
// decoding loop is bounded by the frames the file was found to hold.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/AudioWave.h"

namespace platform {

class MovieFile {
public:
    static constexpr int kMaxWidth = 640;
    static constexpr int kMaxHeight = 480;
    // One hour at 30 frames a second.
    static constexpr int64_t kMaxFrames = 108000;
    static constexpr uint64_t kMaxBytes = uint64_t(1) << 30;
    // Frame rates above this (in thousandths of frames a second) are not
    // believed; the rate counts as unknown.
    static constexpr int32_t kMaxRateThousandths = 240000;

    ~MovieFile();
    MovieFile(const MovieFile&) = delete;
    MovieFile& operator=(const MovieFile&) = delete;

    // Null, with the reason in `why`, when the file cannot be read as a
    // movie.
    static std::unique_ptr<MovieFile> Open(const std::string& path, std::string* why = nullptr);
    static std::unique_ptr<MovieFile> OpenMemory(std::vector<uint8_t> bytes, std::string* why = nullptr);

    int Width() const;
    int Height() const;
    // The pictures the file holds, at least 1.
    int64_t FrameCount() const;
    // The nominal frame rate in thousandths of frames a second; 0 when the
    // file gives none that can be believed.
    int32_t RateThousandths() const;
    bool HasSound() const;

    // Frame `index` (0 to FrameCount() - 1) as Height() rows of Width()
    // blue, green, red byte triples. False when it cannot be decoded.
    bool DecodeFrame(int64_t index, std::vector<uint8_t>& bgr);
    // The whole sound track, mixed to one channel of 16-bit samples at
    // `rate`, made as long as the pictures last (when the rate is known).
    // False when there is no sound track or it cannot be decoded.
    bool DecodeSound(uint32_t rate, PcmSound& out);

private:
    struct Impl;
    explicit MovieFile(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> mImpl;
};

} // namespace platform
