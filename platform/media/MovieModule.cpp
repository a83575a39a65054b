// The movie module (libkelvora_movie.so): everything that calls FFmpeg's libraries, opened by the platform
// (MovieModuleLoader) the first time a movie is read, so that nothing loads FFmpeg at start-up. Only the entry point
// is exported; nothing here may let an exception out.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

// The containers a chat movie comes in: QuickTime and MPEG-4 (3GP among them), what the camera and the photo library
// give, what the app sends and what the chat service passes on. FFmpeg reads them all with its one demuxer of these
// names, and no other demuxer is let near a movie: the playlists (HLS, ffconcat), image sequences and the like open
// other names, which on a descriptor's path resolve to the process's other open files.
constexpr const char* kMovieFormat = "mov";
constexpr const char* kMovieFormats = "mov,mp4,m4a,3gp,3g2,mj2";

// A movie is read from the one descriptor it was handed, through reads of our own: FFmpeg opens no name, and its
// protocol list is empty, so nothing in a file can make it open another.
constexpr int kReadBufferBytes = 64 * 1024;

int readDescriptor(void* opaque, std::uint8_t* buffer, int size) {
    const int fd = *static_cast<const int*>(opaque);
    ssize_t got = 0;
    do {
        got = ::read(fd, buffer, static_cast<std::size_t>(size));
    } while (got < 0 && errno == EINTR);
    if (got < 0) return AVERROR(errno);
    return got == 0 ? AVERROR_EOF : static_cast<int>(got);
}

std::int64_t seekDescriptor(void* opaque, std::int64_t offset, int whence) {
    const int fd = *static_cast<const int*>(opaque);
    if (whence & AVSEEK_SIZE) {
        struct stat status {};
        return ::fstat(fd, &status) == 0 ? static_cast<std::int64_t>(status.st_size) : AVERROR(errno);
    }
    const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<std::int64_t>(at);
}

// The library's objects, freed however a function ends. An input's reader is ours to free, with its descriptor's
// number.
void freeReader(AVIOContext* reader) {
    if (!reader) return;
    delete static_cast<int*>(reader->opaque);
    av_freep(&reader->buffer);
    avio_context_free(&reader);
}
struct InputDeleter {
    void operator()(AVFormatContext* context) const {
        AVIOContext* reader = context->pb;
        avformat_close_input(&context);
        freeReader(reader);
    }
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

Input open(int fd, int maxSide) {
    // The libraries' own reports (broken files, guesses) would only repeat what the results say.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    const AVInputFormat* format = av_find_input_format(kMovieFormat);
    if (fd < 0 || !format || ::lseek(fd, 0, SEEK_SET) != 0) return nullptr;
    auto descriptor = std::make_unique<int>(fd);
    auto* buffer = static_cast<unsigned char*>(av_malloc(kReadBufferBytes));
    AVIOContext* reader = buffer ? avio_alloc_context(buffer, kReadBufferBytes, 0, descriptor.get(), readDescriptor,
                                                      nullptr, seekDescriptor)
                                 : nullptr;
    if (!reader) {
        av_free(buffer);
        return nullptr;
    }
    static_cast<void>(descriptor.release()); // the reader's now, freed with it
    AVFormatContext* context = avformat_alloc_context();
    if (!context) {
        freeReader(reader);
        return nullptr;
    }
    context->pb = reader;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", kMovieFormats, 0);
    av_dict_set(&options, "protocol_whitelist", "", 0);
    // On failure FFmpeg frees the context, but not a reader of the caller's.
    const int opened = avformat_open_input(&context, nullptr, format, &options);
    av_dict_free(&options);
    if (opened < 0) {
        freeReader(reader);
        return nullptr;
    }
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

bool probe(int fd, int maxSide, KelvoraMovieInfo& info) {
    auto input = open(fd, maxSide);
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

bool firstFrame(int fd, int maxSide, KelvoraMovieFrameSink sink, void* context) {
    auto input = open(fd, maxSide);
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

bool exportMp4(int inputFd, const std::filesystem::path& outputPath) {
    struct stat inputFile {}, outputFile {};
    // Never over itself: the output is opened by name, the input read from its descriptor.
    if (::fstat(inputFd, &inputFile) != 0) return false;
    if (::stat(outputPath.c_str(), &outputFile) == 0 && outputFile.st_dev == inputFile.st_dev &&
        outputFile.st_ino == inputFile.st_ino) {
        return false;
    }
    auto input = open(inputFd, media::MovieFile::kMaxSide);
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
int probeEntry(int32_t fd, int32_t maxSide, KelvoraMovieInfo* info) {
    if (fd < 0 || !info) return 0;
    try {
        return probe(fd, maxSide, *info) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int firstFrameEntry(int32_t fd, int32_t maxSide, KelvoraMovieFrameSink sink, void* context) {
    if (fd < 0 || !sink) return 0;
    try {
        return firstFrame(fd, maxSide, sink, context) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int exportMp4Entry(int32_t input, const char* output) {
    if (input < 0 || !output) return 0;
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
