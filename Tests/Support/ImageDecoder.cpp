// SPDX-License-Identifier: GPL-3.0-or-later
#include "Support/ImageDecoder.h"

#include <cstddef>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/pixfmt.h>
}

namespace testsupport {

std::optional<DecodedImage> DecodeWithFFmpeg(const std::vector<uint8_t>& bytes, ImageKind kind)
{
    // Our files say nothing of the pixels' shape, which the decoders
    // mention for every picture.
    av_log_set_level(AV_LOG_ERROR);
    const AVCodec* codec = avcodec_find_decoder(kind == ImageKind::kBmp ? AV_CODEC_ID_BMP : AV_CODEC_ID_PCX);
    if (!codec)
        return std::nullopt;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::optional<DecodedImage> result;
    // The decoders read a little past the end of what they are given.
    std::vector<uint8_t> padded(bytes);
    padded.resize(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    if (ctx && packet && frame && avcodec_open2(ctx, codec, nullptr) == 0) {
        packet->data = padded.data();
        packet->size = static_cast<int>(bytes.size());
        if (avcodec_send_packet(ctx, packet) == 0 && avcodec_receive_frame(ctx, frame) == 0) {
            // Both decoders give 8-bit pictures as palette indexes with the
            // palette beside them (0xAARRGGBB words).
            if (frame->format == AV_PIX_FMT_PAL8 && frame->data[1]) {
                DecodedImage image;
                image.width = frame->width;
                image.height = frame->height;
                image.rgb.reserve(size_t(image.width) * size_t(image.height) * 3);
                const auto* palette = reinterpret_cast<const uint32_t*>(frame->data[1]);
                for (int y = 0; y < frame->height; ++y) {
                    const uint8_t* row = frame->data[0] + ptrdiff_t(y) * frame->linesize[0];
                    for (int x = 0; x < frame->width; ++x) {
                        const uint32_t colour = palette[row[x]];
                        image.rgb.push_back(uint8_t(colour >> 16));
                        image.rgb.push_back(uint8_t(colour >> 8));
                        image.rgb.push_back(uint8_t(colour));
                    }
                }
                result = std::move(image);
            }
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    return result;
}

} // namespace testsupport
