// SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform/MovieFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>

#include "Platform/Files.h"

namespace platform {
namespace {

// Bytes the container probe may look at, and the I/O buffer.
constexpr int kProbeBytes = 1 << 16;
constexpr int kIoBuffer = 1 << 15;
// The longest sound track taken whole: half an hour.
constexpr uint64_t kMaxSoundSeconds = 30 * 60;

// The movie kinds the player reads: containers and codecs that Debian's
// FFmpeg both writes and reads, and the usual ones of AVI files. Everything
// else is refused before a decoder of it ever sees the bytes.
bool AllowedContainer(const char* name)
{
    return name && (std::strcmp(name, "avi") == 0 || std::strcmp(name, "matroska,webm") == 0);
}

bool AllowedVideo(AVCodecID id)
{
    switch (id) {
    case AV_CODEC_ID_FFV1:
    case AV_CODEC_ID_MJPEG:
    case AV_CODEC_ID_RAWVIDEO:
    case AV_CODEC_ID_MPEG4:
    case AV_CODEC_ID_MSVIDEO1:
    case AV_CODEC_ID_MSRLE:
    case AV_CODEC_ID_CINEPAK:
    case AV_CODEC_ID_VP8:
        return true;
    default:
        return false;
    }
}

bool AllowedAudio(AVCodecID id)
{
    switch (id) {
    case AV_CODEC_ID_PCM_U8:
    case AV_CODEC_ID_PCM_S16LE:
    case AV_CODEC_ID_ADPCM_IMA_WAV:
    case AV_CODEC_ID_ADPCM_MS:
    case AV_CODEC_ID_VORBIS:
    case AV_CODEC_ID_FLAC:
        return true;
    default:
        return false;
    }
}

void QuietLibraries()
{
    static std::once_flag once;
    // The libraries' own messages would go to standard error; a damaged
    // movie is reported through the reason we return instead.
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// Where the bytes come from: a file, or memory.
class Source {
public:
    virtual ~Source() = default;
    virtual int Read(uint8_t* buffer, int size) = 0;
    virtual int64_t Seek(int64_t offset, int whence) = 0;
};

class MemorySource final : public Source {
public:
    explicit MemorySource(std::vector<uint8_t> bytes) : mBytes(std::move(bytes)) {}
    int Read(uint8_t* buffer, int size) override
    {
        if (mAt >= mBytes.size())
            return AVERROR_EOF;
        const size_t n = std::min(mBytes.size() - mAt, size_t(std::max(size, 0)));
        std::memcpy(buffer, mBytes.data() + mAt, n);
        mAt += n;
        return int(n);
    }
    int64_t Seek(int64_t offset, int whence) override
    {
        const int64_t size = int64_t(mBytes.size());
        int64_t to;
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE: return size;
        case SEEK_SET: to = offset; break;
        case SEEK_CUR: to = int64_t(mAt) + offset; break;
        case SEEK_END: to = size + offset; break;
        default: return -1;
        }
        if (to < 0 || to > size)
            return -1;
        mAt = size_t(to);
        return to;
    }

private:
    std::vector<uint8_t> mBytes;
    size_t mAt = 0;
};

class FileSource final : public Source {
public:
    FileSource(std::FILE* file, int64_t size) : mFile(file), mSize(size) {}
    ~FileSource() override { std::fclose(mFile); }
    int Read(uint8_t* buffer, int size) override
    {
        const size_t n = std::fread(buffer, 1, size_t(std::max(size, 0)), mFile);
        return n == 0 ? AVERROR_EOF : int(n);
    }
    int64_t Seek(int64_t offset, int whence) override
    {
        if ((whence & ~AVSEEK_FORCE) == AVSEEK_SIZE)
            return mSize;
        if (fseeko(mFile, off_t(offset), whence & ~AVSEEK_FORCE) != 0)
            return -1;
        return int64_t(ftello(mFile));
    }

private:
    std::FILE* mFile;
    int64_t mSize;
};

int ReadPacketCallback(void* opaque, uint8_t* buffer, int size)
{
    return static_cast<Source*>(opaque)->Read(buffer, size);
}

int64_t SeekCallback(void* opaque, int64_t offset, int whence)
{
    return static_cast<Source*>(opaque)->Seek(offset, whence);
}

// Sound tracks of other shapes are not resampled: the resampler's set-up
// for rates like 1 Hz takes far longer than any movie is worth.
bool SoundFormatBelievable(int channels, int rate)
{
    return channels > 0 && channels <= 8 && rate >= 4000 && rate <= 192000;
}

bool Fail(std::string* why, const std::string& reason)
{
    if (why)
        *why = reason;
    return false;
}

} // namespace

struct MovieFile::Impl {
    std::unique_ptr<Source> source;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int videoStream = -1;
    int audioStream = -1;
    int width = 0;
    int height = 0;
    int32_t rate = 0;
    // Presentation times of the pictures, in the video stream's time base,
    // in order: frame n is the picture shown at times[n].
    std::vector<int64_t> times;
    // The frame the video decoder gave last (-1: none since a seek).
    int64_t lastDecoded = -1;
    bool videoDrained = false;
    // Packets of every track the file holds: what reading it through takes.
    int64_t packetCount = 0;

    ~Impl()
    {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (format)
            avformat_close_input(&format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    bool Open(std::string* why);
    bool IndexPictures(std::string* why);
    AVCodecContext* OpenDecoder(int stream);
    int64_t FrameOfTime(int64_t time) const
    {
        auto it = std::lower_bound(times.begin(), times.end(), time);
        if (it == times.end())
            return int64_t(times.size()) - 1;
        return int64_t(it - times.begin());
    }
    bool SeekVideo(int64_t index);
    bool DecodeFrame(int64_t index, std::vector<uint8_t>& bgr);
    bool Convert(std::vector<uint8_t>& bgr);
    bool DecodeSound(uint32_t outRate, PcmSound& out);
};

AVCodecContext* MovieFile::Impl::OpenDecoder(int stream)
{
    const AVCodecParameters* par = format->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec)
        return nullptr;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx)
        return nullptr;
    // One thread: decoding happens on the program's own thread, in step
    // with the engine's ticks.
    ctx->thread_count = 1;
    if (avcodec_parameters_to_context(ctx, par) < 0 || avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return nullptr;
    }
    return ctx;
}

bool MovieFile::Impl::Open(std::string* why)
{
    QuietLibraries();
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBuffer));
    if (!buffer)
        return Fail(why, "out of memory");
    io = avio_alloc_context(buffer, kIoBuffer, 0, source.get(), &ReadPacketCallback, nullptr, &SeekCallback);
    if (!io) {
        av_free(buffer);
        return Fail(why, "out of memory");
    }
    // The container is recognised first, and only the kinds we read are
    // handed to a demuxer.
    const AVInputFormat* kind = nullptr;
    if (av_probe_input_buffer2(io, &kind, "", nullptr, 0, kProbeBytes) < 0 || !kind)
        return Fail(why, "not a movie file");
    if (!AllowedContainer(kind->name))
        return Fail(why, std::string("a ") + kind->name + " file, not a movie of a kind the player reads");
    format = avformat_alloc_context();
    if (!format)
        return Fail(why, "out of memory");
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->probesize = kProbeBytes;
    if (avformat_open_input(&format, "", kind, nullptr) < 0) {
        format = nullptr; // freed by the failed open
        return Fail(why, "the movie's header cannot be read");
    }

    videoStream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoStream < 0)
        return Fail(why, "the movie has no pictures");
    AVStream* vs = format->streams[videoStream];
    const AVCodecParameters* par = vs->codecpar;
    if (!AllowedVideo(par->codec_id))
        return Fail(why, "the movie's pictures are of a kind the player does not read");
    width = par->width;
    height = par->height;
    if (width <= 0 || height <= 0 || width > kMaxWidth || height > kMaxHeight)
        return Fail(why, "the movie's pictures are " + std::to_string(width) + " x " + std::to_string(height) +
                             " pixels; at most " + std::to_string(kMaxWidth) + " x " + std::to_string(kMaxHeight) +
                             " are shown");
    if (vs->time_base.num <= 0 || vs->time_base.den <= 0)
        return Fail(why, "the movie gives its pictures no times");

    AVRational fps = vs->avg_frame_rate;
    if (fps.num <= 0 || fps.den <= 0)
        fps = vs->r_frame_rate;
    if (fps.num > 0 && fps.den > 0) {
        const int64_t thousandths = av_rescale(fps.num, 1000, fps.den);
        rate = thousandths > 0 && thousandths <= kMaxRateThousandths ? int32_t(thousandths) : 0;
    }

    video = OpenDecoder(videoStream);
    if (!video)
        return Fail(why, "the movie's pictures cannot be decoded");

    const int as = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (as >= 0 && AllowedAudio(format->streams[as]->codecpar->codec_id) &&
        SoundFormatBelievable(format->streams[as]->codecpar->ch_layout.nb_channels,
                              format->streams[as]->codecpar->sample_rate))
        audioStream = as;

    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (!frame || !packet)
        return Fail(why, "out of memory");
    return IndexPictures(why);
}

bool MovieFile::Impl::IndexPictures(std::string* why)
{
    // One pass over the packets finds every picture's time; the file is
    // read to its end, so a truncated file is known here, not half-way
    // through a play.
    int64_t counter = 0;
    // Packets of other tracks count too: a file of nothing but them ends.
    int64_t packets = 0;
    for (;;) {
        const int r = av_read_frame(format, packet);
        if (r < 0) {
            av_packet_unref(packet);
            break; // the end, or a damaged tail: the pictures found so far are the movie
        }
        if (++packets > 8 * kMaxFrames) {
            av_packet_unref(packet);
            return Fail(why, "the movie has too many packets");
        }
        if (packet->stream_index == videoStream) {
            int64_t t = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (t == AV_NOPTS_VALUE)
                t = counter;
            ++counter;
            times.push_back(t);
            if (int64_t(times.size()) > kMaxFrames) {
                av_packet_unref(packet);
                return Fail(why, "the movie has more than " + std::to_string(kMaxFrames) + " pictures");
            }
        }
        av_packet_unref(packet);
    }
    packetCount = packets;
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    if (times.empty())
        return Fail(why, "the movie holds no pictures");
    // The first picture must decode, or the movie is no use at all.
    std::vector<uint8_t> probe;
    if (!DecodeFrame(0, probe))
        return Fail(why, "the movie's first picture cannot be decoded");
    return true;
}

bool MovieFile::Impl::SeekVideo(int64_t index)
{
    avcodec_flush_buffers(video);
    lastDecoded = -1;
    videoDrained = false;
    if (av_seek_frame(format, videoStream, times[size_t(index)], AVSEEK_FLAG_BACKWARD) >= 0)
        return true;
    // Without an index the file is read again from its start.
    if (avformat_seek_file(format, -1, std::numeric_limits<int64_t>::min(), 0, 0, 0) >= 0)
        return true;
    return avio_seek(io, 0, SEEK_SET) >= 0;
}

bool MovieFile::Impl::Convert(std::vector<uint8_t>& bgr)
{
    if (frame->width <= 0 || frame->height <= 0 || frame->width > kMaxWidth || frame->height > kMaxHeight ||
        frame->format < 0)
        return false;
    scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format), width, height,
                                  AV_PIX_FMT_BGR24, SWS_POINT, nullptr, nullptr, nullptr);
    if (!scaler)
        return false;
    bgr.assign(size_t(width) * height * 3, 0);
    uint8_t* planes[4] = {bgr.data(), nullptr, nullptr, nullptr};
    int strides[4] = {width * 3, 0, 0, 0};
    return sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides) == height;
}

bool MovieFile::Impl::DecodeFrame(int64_t index, std::vector<uint8_t>& bgr)
{
    if (index < 0 || index >= int64_t(times.size()))
        return false;
    // Close ahead of the last picture: decode on; anywhere else: seek.
    if (lastDecoded < 0 || index <= lastDecoded || index > lastDecoded + 16) {
        if (!SeekVideo(index))
            return false;
    }
    const int64_t target = times[size_t(index)];
    // Reading the whole file through once, and its pictures out of the
    // decoder, at most.
    int64_t budget = packetCount + int64_t(times.size()) + 64;
    while (budget-- > 0) {
        int r = avcodec_receive_frame(video, frame);
        if (r == 0) {
            int64_t t = frame->best_effort_timestamp;
            if (t == AV_NOPTS_VALUE)
                t = frame->pts;
            const int64_t got = t == AV_NOPTS_VALUE ? lastDecoded + 1 : FrameOfTime(t);
            lastDecoded = got;
            if (t == AV_NOPTS_VALUE ? got >= index : t >= target) {
                const bool ok = Convert(bgr);
                av_frame_unref(frame);
                return ok;
            }
            av_frame_unref(frame);
            continue;
        }
        if (r == AVERROR_EOF)
            return false;
        if (r != AVERROR(EAGAIN))
            return false;
        if (videoDrained)
            return false;
        r = av_read_frame(format, packet);
        if (r < 0) {
            av_packet_unref(packet);
            // The end, or a damaged tail: what the decoder still holds.
            videoDrained = true;
            if (avcodec_send_packet(video, nullptr) < 0)
                return false;
            continue;
        }
        if (packet->stream_index == videoStream) {
            r = avcodec_send_packet(video, packet);
            // A picture that does not decode is skipped; the next one may.
            (void)r;
        }
        av_packet_unref(packet);
    }
    return false;
}

bool MovieFile::Impl::DecodeSound(uint32_t outRate, PcmSound& out)
{
    out.samples.clear();
    out.channels = 1;
    out.rate = outRate;
    if (audioStream < 0 || outRate == 0)
        return false;
    if (!audio)
        audio = OpenDecoder(audioStream);
    if (!audio || !SoundFormatBelievable(audio->ch_layout.nb_channels, audio->sample_rate))
        return false;
    avcodec_flush_buffers(audio);
    if (avformat_seek_file(format, -1, std::numeric_limits<int64_t>::min(), 0, 0, 0) < 0 &&
        avio_seek(io, 0, SEEK_SET) < 0)
        return false;
    // The pictures are decoded from a fresh seek after this.
    lastDecoded = -1;

    uint64_t limit = kMaxSoundSeconds * outRate;
    uint64_t wanted = 0;
    if (rate > 0) {
        wanted = std::min<uint64_t>(uint64_t(times.size()) * 1000u * outRate / uint64_t(rate), limit);
        limit = wanted;
    }

    SwrContext* swr = nullptr;
    AVChannelLayout mono{};
    av_channel_layout_default(&mono, 1);
    AVChannelLayout inLayout{};
    if (av_channel_layout_copy(&inLayout, &audio->ch_layout) < 0)
        return false;
    const int set = swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_S16, int(outRate), &inLayout, audio->sample_fmt,
                                        audio->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    if (set < 0 || swr_init(swr) < 0) {
        swr_free(&swr);
        return false;
    }
    const int inChannels = audio->ch_layout.nb_channels;
    std::vector<int16_t> chunk;
    auto take = [&]() {
        const int room = swr_get_out_samples(swr, frame->nb_samples);
        if (room <= 0)
            return;
        chunk.resize(size_t(room));
        uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(chunk.data())};
        const int n = swr_convert(swr, dst, room, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        if (n > 0 && out.samples.size() < limit)
            out.samples.insert(out.samples.end(), chunk.begin(),
                               chunk.begin() + std::min<ptrdiff_t>(n, ptrdiff_t(limit - out.samples.size())));
    };
    bool drained = false;
    // Bounded by the file: every packet is read once.
    for (;;) {
        int r = avcodec_receive_frame(audio, frame);
        if (r == 0) {
            if (frame->ch_layout.nb_channels == inChannels && frame->sample_rate == audio->sample_rate &&
                frame->format == audio->sample_fmt)
                take();
            av_frame_unref(frame);
            if (out.samples.size() >= limit)
                break;
            continue;
        }
        if (r != AVERROR(EAGAIN) || drained)
            break;
        r = av_read_frame(format, packet);
        if (r < 0) {
            av_packet_unref(packet);
            drained = true;
            avcodec_send_packet(audio, nullptr);
            continue;
        }
        if (packet->stream_index == audioStream)
            avcodec_send_packet(audio, packet);
        av_packet_unref(packet);
    }
    swr_free(&swr);
    if (out.samples.empty())
        return false;
    // As long as the pictures: a repeating movie's sound then stays with
    // its pictures.
    if (wanted > 0)
        out.samples.resize(size_t(wanted), 0);
    return true;
}

MovieFile::MovieFile(std::unique_ptr<Impl> impl) : mImpl(std::move(impl)) {}
MovieFile::~MovieFile() = default;

std::unique_ptr<MovieFile> MovieFile::Open(const std::string& path, std::string* why)
{
    // Through the one open of files we read: a pipe or device in the
    // movie's place is refused at once instead of blocking the open.
    const int fd = OpenFileForReading(path);
    std::FILE* file = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    if (!file) {
        if (fd >= 0)
            ::close(fd);
        Fail(why, "the movie file cannot be opened");
        return nullptr;
    }
    int64_t size = -1;
    if (fseeko(file, 0, SEEK_END) == 0)
        size = int64_t(ftello(file));
    if (size < 0 || fseeko(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        Fail(why, "the movie file cannot be read");
        return nullptr;
    }
    if (uint64_t(size) > kMaxBytes) {
        std::fclose(file);
        Fail(why, "the movie file is too large");
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->source = std::make_unique<FileSource>(file, size);
    if (!impl->Open(why))
        return nullptr;
    return std::unique_ptr<MovieFile>(new MovieFile(std::move(impl)));
}

std::unique_ptr<MovieFile> MovieFile::OpenMemory(std::vector<uint8_t> bytes, std::string* why)
{
    if (bytes.size() > kMaxBytes) {
        Fail(why, "the movie is too large");
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->source = std::make_unique<MemorySource>(std::move(bytes));
    if (!impl->Open(why))
        return nullptr;
    return std::unique_ptr<MovieFile>(new MovieFile(std::move(impl)));
}

int MovieFile::Width() const { return mImpl->width; }
int MovieFile::Height() const { return mImpl->height; }
int64_t MovieFile::FrameCount() const { return int64_t(mImpl->times.size()); }
int32_t MovieFile::RateThousandths() const { return mImpl->rate; }
bool MovieFile::HasSound() const { return mImpl->audioStream >= 0; }
bool MovieFile::DecodeFrame(int64_t index, std::vector<uint8_t>& bgr) { return mImpl->DecodeFrame(index, bgr); }
bool MovieFile::DecodeSound(uint32_t rate, PcmSound& out) { return mImpl->DecodeSound(rate, out); }

} // namespace platform
