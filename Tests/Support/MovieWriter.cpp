// SPDX-License-Identifier: GPL-3.0-or-later
#include "Support/MovieWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <string>

namespace testsupport {
namespace {

// Encodes a run of pictures, and on request a 440 Hz tone, into an AVI file. WriteTestMovie sets
// up an encoder and a stream for each kind, writes the header, then sends one picture and the
// sound for the same span in turn. Drain follows each frame sent and moves the packets that are
// ready into the file. The flag ok carries a failure forward: later encoding and writing is
// skipped, and control still reaches the releases at the end.
bool Drain(AVFormatContext* format, AVCodecContext* ctx, AVStream* stream)
{
    AVPacket* packet = av_packet_alloc();
    bool ok = true;
    for (;;) {
        const int r = avcodec_receive_packet(ctx, packet);
        // EAGAIN means the encoder wants another frame first; EOF means it was flushed and is
        // empty. Both end the loop as success.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            break;
        if (r < 0) {
            ok = false;
            break;
        }
        // The encoder stamps packets in its own time base, but avformat_write_header may have
        // changed the stream's, so the stamps are converted to whatever the stream uses now.
        av_packet_rescale_ts(packet, ctx->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (av_interleaved_write_frame(format, packet) < 0) {
            ok = false;
            break;
        }
    }
    av_packet_free(&packet);
    return ok;
}

} // namespace

// Rows follow one another without padding, matching the stride of width x 3 that WriteTestMovie
// gives sws_scale.
std::vector<uint8_t> FlatPicture(int width, int height, uint8_t red, uint8_t green, uint8_t blue)
{
    std::vector<uint8_t> out(size_t(width) * size_t(height) * 3);
    for (size_t i = 0; i < out.size(); i += 3) {
        out[i] = blue;
        out[i + 1] = green;
        out[i + 2] = red;
    }
    return out;
}

bool WriteTestMovie(const std::filesystem::path& file, const SMovieSpec& spec)
{
    const std::string path = file.string();
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "avi", path.c_str()) < 0)
        return false;
    const AVCodec* vcodec = avcodec_find_encoder(AV_CODEC_ID_FFV1);
    AVCodecContext* video = avcodec_alloc_context3(vcodec);
    video->width = spec.width;
    video->height = spec.height;
    // The time base is the frame rate turned over, so one tick is one frame and the frame number
    // serves as its time: 15/1 gives ticks of 1/15 s, 1/2 gives ticks of 2 s.
    video->time_base = {spec.rateDen, spec.rateNum};
    video->framerate = {spec.rateNum, spec.rateDen};
    video->pix_fmt = AV_PIX_FMT_BGR0;
    video->thread_count = 1;
    bool ok = avcodec_open2(video, vcodec, nullptr) >= 0;
    AVStream* vs = avformat_new_stream(format, nullptr);
    ok = ok && avcodec_parameters_from_context(vs->codecpar, video) >= 0;
    vs->time_base = video->time_base;
    vs->avg_frame_rate = video->framerate;

    AVCodecContext* audio = nullptr;
    AVStream* as = nullptr;
    if (ok && spec.sound) {
        const AVCodec* acodec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        audio = avcodec_alloc_context3(acodec);
        audio->sample_fmt = AV_SAMPLE_FMT_S16;
        audio->sample_rate = int(spec.soundRate);
        av_channel_layout_default(&audio->ch_layout, 1);
        audio->time_base = {1, int(spec.soundRate)};
        ok = avcodec_open2(audio, acodec, nullptr) >= 0;
        as = avformat_new_stream(format, nullptr);
        ok = ok && avcodec_parameters_from_context(as->codecpar, audio) >= 0;
        as->time_base = audio->time_base;
    }
    ok = ok && avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
    ok = ok && avformat_write_header(format, nullptr) >= 0;

    SwsContext* sws = sws_getContext(spec.width, spec.height, AV_PIX_FMT_BGR24, spec.width, spec.height,
                                     AV_PIX_FMT_BGR0, SWS_POINT, nullptr, nullptr, nullptr);
    AVFrame* picture = av_frame_alloc();
    picture->format = AV_PIX_FMT_BGR0;
    picture->width = spec.width;
    picture->height = spec.height;
    ok = ok && av_frame_get_buffer(picture, 0) >= 0;
    AVFrame* sound = av_frame_alloc();
    // Whole samples for one picture: 22050 at 15/1 gives 1470, at 1/2 it gives 44100.
    const int64_t samplesPerFrame = int64_t(spec.soundRate) * spec.rateDen / spec.rateNum;
    for (int n = 0; ok && n < spec.frames; ++n) {
        std::vector<uint8_t> bgr = spec.picture ? spec.picture(n)
                                                : FlatPicture(spec.width, spec.height, uint8_t(n * 8), uint8_t(n * 8),
                                                              uint8_t(n * 8));
        // The encoder may still hold a reference to the last picture's buffer; this makes a
        // private one before the pixels are overwritten.
        ok = av_frame_make_writable(picture) >= 0;
        const uint8_t* src[4] = {bgr.data(), nullptr, nullptr, nullptr};
        const int stride[4] = {spec.width * 3, 0, 0, 0};
        sws_scale(sws, src, stride, 0, spec.height, picture->data, picture->linesize);
        picture->pts = n;
        ok = ok && avcodec_send_frame(video, picture) >= 0 && Drain(format, video, vs);
        if (ok && audio) {
            sound->format = AV_SAMPLE_FMT_S16;
            sound->sample_rate = int(spec.soundRate);
            av_channel_layout_default(&sound->ch_layout, 1);
            sound->nb_samples = int(samplesPerFrame);
            ok = av_frame_get_buffer(sound, 0) >= 0;
            auto* samples = reinterpret_cast<int16_t*>(sound->data[0]);
            for (int64_t k = 0; ok && k < samplesPerFrame; ++k) {
                // Time counts from the start of the movie, so the tone runs on smoothly between
                // frames: n = 2, k = 0 is sample 2940.
                const double t = double(n * samplesPerFrame + k) / spec.soundRate;
                samples[k] = int16_t(8000 * std::sin(2 * 3.14159265358979 * 440 * t));
            }
            sound->pts = n * samplesPerFrame;
            ok = ok && avcodec_send_frame(audio, sound) >= 0 && Drain(format, audio, as);
            // This also resets the frame's format, rate and layout, which is why they are set
            // again each round.
            av_frame_unref(sound);
        }
    }
    if (ok) {
        // A null frame starts the flush, so the Drain after it runs until EOF and no delayed
        // packet is missing when the trailer is written.
        avcodec_send_frame(video, nullptr);
        ok = Drain(format, video, vs);
        if (audio) {
            avcodec_send_frame(audio, nullptr);
            ok = ok && Drain(format, audio, as);
        }
        ok = ok && av_write_trailer(format) >= 0;
    }
    if (format->pb)
        avio_closep(&format->pb);
    sws_freeContext(sws);
    av_frame_free(&picture);
    av_frame_free(&sound);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    avformat_free_context(format);
    return ok;
}

} // namespace testsupport
