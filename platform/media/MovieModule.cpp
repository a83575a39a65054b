// The movie module (libkelvora_movie.so): everything that calls FFmpeg's libraries, opened by the platform
// (MovieModuleLoader) the first time a movie is read, so that nothing loads FFmpeg at start-up. Only the entry point
// is exported; nothing here may let an exception out.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/media/MovieFile.h"
#include "platform/media/MovieModuleApi.h"

namespace {

// What reading a movie may cost, whatever its file says. FFmpeg's decoders make a frame of any size up to 16384 a
// side (a gigabyte or two) before we could look at it, so each decoder, those the file's streams are probed with
// included, is told the most pixels a picture may have: maxSide × maxSide, MovieFile::kMaxSide for a copy. And a
// first picture comes with the first few packets of a real movie, so the packets read for it, of any stream, are
// bounded: a file of packets that give no picture is not decoded to its end.
constexpr int kMaxPacketsBeforeFirstFrame = 256;

std::int64_t maxPixels(int maxSide) {
    return static_cast<std::int64_t>(maxSide) * maxSide;
}

// The library's objects, freed however a function ends.
struct InputDeleter {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using Input = std::unique_ptr<AVFormatContext, InputDeleter>;

struct CodecDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScalerDeleter {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct OutputDeleter {
    void operator()(AVFormatContext* context) const {
        if (context->pb && !(context->oformat->flags & AVFMT_NOFILE)) avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
using Output = std::unique_ptr<AVFormatContext, OutputDeleter>;

Input open(const char* path, int maxSide) {
    // The libraries' own reports (broken files, guesses) would only repeat what the results say.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, path, nullptr, nullptr) < 0) return nullptr;
    Input input(context);
    std::vector<AVDictionary*> bounds(context->nb_streams, nullptr);
    for (auto& bound : bounds) av_dict_set_int(&bound, "max_pixels", maxPixels(maxSide), 0);
    const int found = avformat_find_stream_info(context, bounds.data());
    for (auto& bound : bounds) av_dict_free(&bound);
    if (found < 0) return nullptr;
    return input;
}

int videoStream(AVFormatContext& input) {
    return av_find_best_stream(&input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
}

bool sensibleSize(int width, int height, int maxSide) {
    return width > 0 && height > 0 && width <= maxSide && height <= maxSide;
}

bool probe(const char* path, int maxSide, KelvoraMovieInfo& info) {
    auto input = open(path, maxSide);
    if (!input) return false;
    const int index = videoStream(*input);
    if (index < 0) return false;
    const AVStream* stream = input->streams[index];
    info.width = stream->codecpar->width;
    info.height = stream->codecpar->height;
    info.duration = 0;
    if (input->duration > 0) {
        info.duration = static_cast<double>(input->duration) / AV_TIME_BASE;
    } else if (stream->duration > 0) {
        info.duration = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    }
    return sensibleSize(info.width, info.height, maxSide);
}

bool firstFrame(const char* path, int maxSide, KelvoraMovieFrameSink sink, void* context) {
    auto input = open(path, maxSide);
    if (!input) return false;
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0 || !codec) return false;
    const AVCodecParameters* parameters = input->streams[index]->codecpar;
    if (parameters->width > maxSide || parameters->height > maxSide) return false;
    std::unique_ptr<AVCodecContext, CodecDeleter> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), parameters) < 0) return false;
    decoder->max_pixels = maxPixels(maxSide);
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return false;
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    if (!frame || !packet) return false;

    bool decoded = false;
    bool draining = false;
    int packets = 0;
    while (!decoded) {
        if (!draining) {
            if (++packets > kMaxPacketsBeforeFirstFrame) return false;
            const int read = av_read_frame(input.get(), packet.get());
            if (read < 0) {
                draining = true;
                avcodec_send_packet(decoder.get(), nullptr);
            } else if (packet->stream_index == index) {
                const int sent = avcodec_send_packet(decoder.get(), packet.get());
                av_packet_unref(packet.get());
                if (sent < 0 && sent != AVERROR(EAGAIN)) return false;
            } else {
                av_packet_unref(packet.get());
                continue;
            }
        }
        const int received = avcodec_receive_frame(decoder.get(), frame.get());
        if (received == 0) {
            decoded = true;
        } else if (received == AVERROR_EOF || (draining && received == AVERROR(EAGAIN))) {
            return false;
        } else if (received != AVERROR(EAGAIN)) {
            return false;
        }
    }

    const int width = frame->width;
    const int height = frame->height;
    if (!sensibleSize(width, height, maxSide)) return false;
    std::unique_ptr<SwsContext, ScalerDeleter> scaler(
        sws_getContext(width, height, static_cast<AVPixelFormat>(frame->format), width, height, AV_PIX_FMT_RGBA,
                       SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler) return false;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    std::uint8_t* planes[4] = {pixels.data(), nullptr, nullptr, nullptr};
    int strides[4] = {width * 4, 0, 0, 0};
    if (sws_scale(scaler.get(), frame->data, frame->linesize, 0, height, planes, strides) != height) return false;
    return sink(context, width, height, pixels.data()) != 0;
}

bool exportMp4(const std::filesystem::path& inputPath, const std::filesystem::path& outputPath) {
    std::error_code sameError;
    if (std::filesystem::equivalent(inputPath, outputPath, sameError)) return false;
    auto input = open(inputPath.c_str(), media::MovieFile::kMaxSide);
    if (!input || videoStream(*input) < 0) return false;
    AVFormatContext* made = nullptr;
    if (avformat_alloc_output_context2(&made, nullptr, "mp4", outputPath.c_str()) < 0 || !made) return false;
    Output output(made);

    // Each input stream's place in the output, -1 for streams left out (sound the container cannot hold, data).
    std::vector<int> mapping(input->nb_streams, -1);
    int next = 0;
    bool hasVideo = false;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVCodecParameters* parameters = input->streams[i]->codecpar;
        const bool video = parameters->codec_type == AVMEDIA_TYPE_VIDEO;
        const bool audio = parameters->codec_type == AVMEDIA_TYPE_AUDIO;
        if (!video && !audio) continue;
        if (avformat_query_codec(output->oformat, parameters->codec_id, FF_COMPLIANCE_NORMAL) != 1) {
            if (video) return false;
            continue;
        }
        AVStream* stream = avformat_new_stream(output.get(), nullptr);
        if (!stream || avcodec_parameters_copy(stream->codecpar, parameters) < 0) return false;
        stream->codecpar->codec_tag = 0;
        stream->time_base = input->streams[i]->time_base;
        mapping[i] = next++;
        hasVideo = hasVideo || video;
    }
    if (!hasVideo) return false;

    const auto discard = [&outputPath] {
        std::error_code ignored;
        std::filesystem::remove(outputPath, ignored);
        return false;
    };
    if (avio_open(&output->pb, outputPath.c_str(), AVIO_FLAG_WRITE) < 0) return false;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "faststart", 0);
    const int header = avformat_write_header(output.get(), &options);
    av_dict_free(&options);
    if (header < 0) {
        output.reset();
        return discard();
    }
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    if (!packet) {
        output.reset();
        return discard();
    }
    bool failed = false;
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        const int source = packet->stream_index;
        if (source < 0 || static_cast<std::size_t>(source) >= mapping.size() || mapping[source] < 0) {
            av_packet_unref(packet.get());
            continue;
        }
        packet->stream_index = mapping[source];
        av_packet_rescale_ts(packet.get(), input->streams[source]->time_base,
                             output->streams[mapping[source]]->time_base);
        packet->pos = -1;
        if (av_interleaved_write_frame(output.get(), packet.get()) < 0) {
            failed = true;
            break;
        }
    }
    if (av_write_trailer(output.get()) < 0) failed = true;
    output.reset();
    if (failed) return discard();
    return true;
}

// The table's functions: C calling convention, no exception crosses them (an allocation that fails is a failure).
int probeEntry(const char* path, int32_t maxSide, KelvoraMovieInfo* info) {
    if (!path || !info) return 0;
    try {
        return probe(path, maxSide, *info) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int firstFrameEntry(const char* path, int32_t maxSide, KelvoraMovieFrameSink sink, void* context) {
    if (!path || !sink) return 0;
    try {
        return firstFrame(path, maxSide, sink, context) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int exportMp4Entry(const char* input, const char* output) {
    if (!input || !output) return 0;
    try {
        return exportMp4(input, output) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

constexpr KelvoraMovieFunctions kFunctions{KELVORA_MOVIE_MODULE_VERSION, probeEntry, firstFrameEntry, exportMp4Entry};

} // namespace

extern "C" __attribute__((visibility("default"))) const KelvoraMovieFunctions* kelvora_movie_module(uint32_t version) {
    return version == KELVORA_MOVIE_MODULE_VERSION ? &kFunctions : nullptr;
}
