#pragma once

// Real movie files for tests, encoded with FFmpeg's MPEG-4 (part 2) encoder: a few frames of one colour each, at
// ten frames a second, in a QuickTime or MPEG-4 container chosen by the file's extension; and two hostile ones, a
// picture larger than its track says and a sound track before the first picture. The tests link FFmpeg to write
// them; the code under test reads them through the movie module.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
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

// Writes one Motion JPEG picture (or one of `codecId`: a PNG one is grey) of `side` × `side` (a multiple of 16) into a
// QuickTime file whose track says it is `declared` × `declared`. False when the file could not be written.
inline bool writeMotionJpeg(const std::filesystem::path& path, int side, int declared,
                            AVCodecID codecId = AV_CODEC_ID_MJPEG) {
    const AVCodec* codec = avcodec_find_encoder(codecId);
    if (!codec) return false;
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    AVFormatContext* output = nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    bool ok = encoder && frame && packet &&
              avformat_alloc_output_context2(&output, nullptr, "mov", path.c_str()) >= 0 && output;
    AVStream* stream = ok ? avformat_new_stream(output, nullptr) : nullptr;
    if (ok && stream) {
        encoder->width = side;
        encoder->height = side;
        encoder->time_base = {1, 10};
        encoder->pix_fmt = codecId == AV_CODEC_ID_MJPEG ? AV_PIX_FMT_YUVJ420P
                           : codecId == AV_CODEC_ID_PNG ? AV_PIX_FMT_GRAY8
                                                        : AV_PIX_FMT_YUV420P;
        ok = avcodec_open2(encoder, codec, nullptr) >= 0 &&
             avcodec_parameters_from_context(stream->codecpar, encoder) >= 0;
        stream->codecpar->width = declared;
        stream->codecpar->height = declared;
        stream->time_base = encoder->time_base;
    }
    ok = ok && stream && avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
         avformat_write_header(output, nullptr) >= 0;
    if (ok) {
        frame->format = encoder->pix_fmt;
        frame->width = side;
        frame->height = side;
        ok = av_frame_get_buffer(frame, 0) >= 0;
    }
    for (int plane = 0; ok && plane < (codecId == AV_CODEC_ID_PNG ? 1 : 3); ++plane) {
        std::fill_n(frame->data[plane], frame->linesize[plane] * (plane == 0 ? side : side / 2), 128);
    }
    ok = ok && avcodec_send_frame(encoder, frame) >= 0 && avcodec_send_frame(encoder, nullptr) >= 0;
    while (ok && avcodec_receive_packet(encoder, packet) == 0) {
        packet->stream_index = stream->index;
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        ok = av_interleaved_write_frame(output, packet) >= 0;
    }
    ok = ok && av_write_trailer(output) >= 0;
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&encoder);
    if (output && output->pb) avio_closep(&output->pb);
    avformat_free_context(output);
    return ok;
}

// Writes a QuickTime file whose sound track, `soundPackets` AMR frames of silence (each a packet of its own, as a
// voice's frames are) timed 10 ms apart, all comes before the first picture of its video: the movie of `write`,
// 96 × 64, ten frames, starting once the sound has ended. False when the file could not be written.
inline bool writeSoundFirst(const std::filesystem::path& path, int soundPackets) {
    const auto video = path.parent_path() / ("video-" + path.stem().string() + ".mov");
    if (!write(video, 96, 64, 10)) return false;
    AVFormatContext* input = nullptr;
    AVFormatContext* output = nullptr;
    AVPacket* packet = av_packet_alloc();
    bool ok = packet && avformat_open_input(&input, video.c_str(), nullptr, nullptr) >= 0 &&
              avformat_find_stream_info(input, nullptr) >= 0 &&
              avformat_alloc_output_context2(&output, nullptr, "mov", path.c_str()) >= 0 && output;
    AVStream* sound = ok ? avformat_new_stream(output, nullptr) : nullptr;
    AVStream* picture = ok ? avformat_new_stream(output, nullptr) : nullptr;
    constexpr int kFrameSamples = 80; // 10 ms at 8 kHz
    if (sound && picture) {
        sound->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
        sound->codecpar->codec_id = AV_CODEC_ID_AMR_NB;
        sound->codecpar->sample_rate = 8000;
        av_channel_layout_default(&sound->codecpar->ch_layout, 1);
        sound->time_base = {1, 8000};
        ok = avcodec_parameters_copy(picture->codecpar, input->streams[0]->codecpar) >= 0;
        picture->codecpar->codec_tag = 0;
        picture->time_base = input->streams[0]->time_base;
    }
    ok = ok && sound && picture && avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
         avformat_write_header(output, nullptr) >= 0;
    const std::string silence(1, '\x7C'); // an AMR frame with no data: silence
    for (int i = 0; ok && i < soundPackets; ++i) {
        ok = av_new_packet(packet, static_cast<int>(silence.size())) >= 0;
        if (!ok) break;
        std::copy(silence.begin(), silence.end(), packet->data);
        packet->stream_index = sound->index;
        packet->pts = packet->dts = av_rescale_q(i * kFrameSamples, {1, 8000}, sound->time_base);
        packet->duration = av_rescale_q(kFrameSamples, {1, 8000}, sound->time_base);
        ok = av_interleaved_write_frame(output, packet) >= 0;
    }
    // The pictures start once the sound has ended.
    const std::int64_t start =
        av_rescale_q(static_cast<std::int64_t>(soundPackets) * kFrameSamples, {1, 8000}, picture->time_base);
    while (ok && av_read_frame(input, packet) >= 0) {
        packet->stream_index = picture->index;
        av_packet_rescale_ts(packet, input->streams[0]->time_base, picture->time_base);
        packet->pts += start;
        packet->dts += start;
        packet->pos = -1;
        ok = av_interleaved_write_frame(output, packet) >= 0;
    }
    ok = ok && av_write_trailer(output) >= 0;
    av_packet_free(&packet);
    avformat_close_input(&input);
    if (output && output->pb) avio_closep(&output->pb);
    avformat_free_context(output);
    std::filesystem::remove(video);
    return ok;
}

} // namespace testmovies
