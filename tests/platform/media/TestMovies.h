#pragma once

// Real movie files for tests, encoded with FFmpeg's MPEG-4 (part 2) encoder: a few frames of one colour each, at
// ten frames a second, in a QuickTime or MPEG-4 container chosen by the file's extension. The tests link FFmpeg to
// write them; the code under test reads them through the movie module.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/media/MovieModuleLoader.h"

namespace testmovies {

// The movie module is looked for at `path` only while this lives (a missing or broken module).
class ModuleAt {
public:
    explicit ModuleAt(std::filesystem::path path) {
        media::MovieModuleLoader::shared().setModulePathForTesting(std::move(path));
    }
    ~ModuleAt() { media::MovieModuleLoader::shared().setModulePathForTesting({}); }
    ModuleAt(const ModuleAt&) = delete;
    ModuleAt& operator=(const ModuleAt&) = delete;
};

struct Colour {
    std::uint8_t y, u, v;
};
inline constexpr Colour kRed{81, 90, 240};
inline constexpr Colour kGreen{145, 54, 34};
inline constexpr Colour kBlue{41, 240, 110};

// Writes `frames` frames of `width` × `height` (even numbers), the first in `first`, the rest in `rest`. False when
// the file could not be written.
inline bool write(const std::filesystem::path& path, int width, int height, int frames, Colour first = kRed,
                  Colour rest = kBlue) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!codec) return false;
    AVFormatContext* output = nullptr;
    if (avformat_alloc_output_context2(&output, nullptr, nullptr, path.c_str()) < 0 || !output) return false;
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    AVStream* stream = avformat_new_stream(output, nullptr);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    bool ok = encoder && stream && frame && packet;
    if (ok) {
        encoder->width = width;
        encoder->height = height;
        encoder->time_base = {1, 10};
        encoder->framerate = {10, 1};
        encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        encoder->gop_size = 10;
        if (output->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(encoder, codec, nullptr) >= 0 &&
             avcodec_parameters_from_context(stream->codecpar, encoder) >= 0;
        stream->time_base = encoder->time_base;
    }
    ok = ok && avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
         avformat_write_header(output, nullptr) >= 0;
    const auto drain = [&] {
        while (avcodec_receive_packet(encoder, packet) == 0) {
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(output, packet) < 0) ok = false;
        }
    };
    if (ok) {
        frame->format = encoder->pix_fmt;
        frame->width = width;
        frame->height = height;
        ok = av_frame_get_buffer(frame, 0) >= 0;
    }
    for (int index = 0; ok && index < frames; ++index) {
        ok = av_frame_make_writable(frame) >= 0;
        const Colour colour = index == 0 ? first : rest;
        for (int y = 0; ok && y < height; ++y) {
            std::fill_n(frame->data[0] + y * frame->linesize[0], width, colour.y);
        }
        for (int y = 0; ok && y < height / 2; ++y) {
            std::fill_n(frame->data[1] + y * frame->linesize[1], width / 2, colour.u);
            std::fill_n(frame->data[2] + y * frame->linesize[2], width / 2, colour.v);
        }
        frame->pts = index;
        ok = ok && avcodec_send_frame(encoder, frame) >= 0;
        drain();
    }
    if (ok) {
        avcodec_send_frame(encoder, nullptr);
        drain();
        ok = av_write_trailer(output) >= 0;
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&encoder);
    if (output->pb) avio_closep(&output->pb);
    avformat_free_context(output);
    return ok;
}

} // namespace testmovies
