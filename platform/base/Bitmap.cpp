#include "platform/base/Bitmap.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <png.h>
#include <zlib.h>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

namespace base {

namespace {

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);
constexpr std::string_view kJpegSignature("\xFF\xD8\xFF", 3);

bool validSize(std::uint64_t width, std::uint64_t height) {
    return width > 0 && height > 0 && width * height <= Bitmap::kMaxPixels;
}

// Within the bounds of a decoded picture (see Bitmap::kMaxDecodedSide).
bool decodableSize(std::uint64_t width, std::uint64_t height) {
    return width > 0 && height > 0 && width <= std::uint64_t(Bitmap::kMaxDecodedSide) &&
           height <= std::uint64_t(Bitmap::kMaxDecodedSide) && width * height * 4 <= Bitmap::kMaxDecodedBytes;
}

// libjpeg's own working memory (a progressive picture keeps all its coefficients): past this it stops with an
// error instead of allocating more.
constexpr long kMaxJpegWorkingBytes = 64L * 1024 * 1024;

// ---- JPEG -------------------------------------------------------------------------------------------------------

// libjpeg's default error handler calls exit(); ours jumps back to the decoder, which then reports "nothing".
// Warnings are silenced, but the ones that mean data is missing mark the picture as incomplete.
struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    bool dataMissing;
};

void jpegErrorExit(j_common_ptr info) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    std::longjmp(manager->jump, 1);
}

void jpegEmitMessage(j_common_ptr info, int level) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    if (level < 0) {
        // libjpeg pads a truncated stream with grey; we would rather have no picture than a half-grey one.
        const int code = manager->base.msg_code;
        if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) manager->dataMissing = true;
        manager->base.num_warnings++;
    }
}

void jpegOutputMessage(j_common_ptr) {}

// What a JPEG's scans cost, read from its markers before libjpeg decodes any of them: the blocks of its frame's
// components together, and the blocks its scans go over together (each scan those of the components it names).
struct JpegScanWork {
    std::uint64_t blocks = 0;
    std::uint64_t scanned = 0;
    int scans = 0;

    bool withinBounds() const {
        return scans <= Bitmap::kMaxJpegScans && scanned <= blocks * std::uint64_t(Bitmap::kMaxJpegPasses);
    }
};

bool isFrameMarker(std::uint8_t marker) {
    // SOF0-SOF15 but DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Walks the markers of JPEG data as libjpeg's reader finds them, skipping whatever lies between them (a scan's
// coded data, stray bytes) as it does: a 0xFF followed by 0 is data, fill bytes (more 0xFF) and the markers without
// a length (restarts, TEM) are passed over. It stops at the end of the picture, at the end of the data, or as soon as
// the scans are past the bounds. Nothing for markers libjpeg refuses (a second frame or start, a scan before the
// frame or of a component the frame has not, a frame without area), so nothing is decoded of those either.
std::optional<JpegScanWork> jpegScanWork(const unsigned char* data, std::size_t size) {
    struct Component {
        std::uint8_t id;
        std::uint64_t blocks;
    };
    std::vector<Component> components;
    bool framed = false;
    JpegScanWork work;
    std::size_t at = kJpegSignature.size() - 1; // after the start marker
    while (work.withinBounds()) {
        std::uint8_t marker = 0;
        do {
            const void* found = at < size ? std::memchr(data + at, 0xFF, size - at) : nullptr;
            if (!found) return work;
            at = std::size_t(static_cast<const unsigned char*>(found) - data) + 1;
            while (at < size && data[at] == 0xFF) ++at;
            if (at == size) return work;
            marker = data[at++];
        } while (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7));
        if (marker == 0xD9) return work; // end of the picture
        if (marker == 0xD8) return std::nullopt;
        if (size - at < 2) return work;
        const std::size_t length = std::size_t(data[at]) << 8 | data[at + 1];
        if (length < 2 || length > size - at) return work; // cut short: libjpeg finds the data missing
        const unsigned char* segment = data + at + 2;
        const std::size_t segmentSize = length - 2;
        if (isFrameMarker(marker)) {
            if (framed || segmentSize < 6) return std::nullopt;
            framed = true;
            const std::uint64_t height = std::uint64_t(segment[1]) << 8 | segment[2];
            const std::uint64_t width = std::uint64_t(segment[3]) << 8 | segment[4];
            const std::size_t count = segment[5];
            if (width == 0 || height == 0 || count == 0 || segmentSize < 6 + 3 * count) return std::nullopt;
            std::uint64_t widest = 1, tallest = 1;
            for (std::size_t i = 0; i < count; ++i) {
                widest = std::max<std::uint64_t>(widest, segment[7 + 3 * i] >> 4);
                tallest = std::max<std::uint64_t>(tallest, segment[7 + 3 * i] & 0x0F);
            }
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint64_t across = segment[7 + 3 * i] >> 4, down = segment[7 + 3 * i] & 0x0F;
                // A component's samples, then its 8 × 8 blocks, as libjpeg sizes them.
                const std::uint64_t columns = (width * across + widest - 1) / widest;
                const std::uint64_t rows = (height * down + tallest - 1) / tallest;
                const std::uint64_t blocks = ((columns + 7) / 8) * ((rows + 7) / 8);
                components.push_back({segment[6 + 3 * i], blocks});
                work.blocks += blocks;
            }
        } else if (marker == 0xDA) {
            if (!framed || segmentSize < 1 || segmentSize < 1 + 2 * std::size_t(segment[0])) return std::nullopt;
            for (std::size_t i = 0; i < segment[0]; ++i) {
                const auto component = std::find_if(components.begin(), components.end(),
                                                    [&](const Component& c) { return c.id == segment[1 + 2 * i]; });
                if (component == components.end()) return std::nullopt;
                work.scanned += component->blocks;
            }
            ++work.scans;
        }
        at += length;
    }
    return work;
}

// Called by libjpeg as it reads the file: stops a picture of more than Bitmap::kMaxJpegScans scans, as an error.
// The scans read from the markers beforehand should have refused it already; this holds should libjpeg find more.
void jpegCountScans(j_common_ptr info) {
    if (!info->is_decompressor) return;
    const int scan = reinterpret_cast<j_decompress_ptr>(info)->input_scan_number;
    if (scan > Bitmap::kMaxJpegScans) info->err->error_exit(info);
}

void installErrorManager(JpegErrorManager& manager, j_common_ptr info) {
    info->err = jpeg_std_error(&manager.base);
    manager.base.error_exit = jpegErrorExit;
    manager.base.emit_message = jpegEmitMessage;
    manager.base.output_message = jpegOutputMessage;
    manager.dataMissing = false;
}

std::uint16_t readExif16(const std::uint8_t* p, bool bigEndian) {
    return bigEndian ? std::uint16_t((p[0] << 8) | p[1]) : std::uint16_t((p[1] << 8) | p[0]);
}

std::uint32_t readExif32(const std::uint8_t* p, bool bigEndian) {
    return bigEndian ? (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3]
                     : (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
}

// The Orientation tag (0x0112) of the first image directory of an APP1 "Exif" block; 1 when absent or malformed.
int exifOrientation(const std::uint8_t* data, std::size_t size) {
    static constexpr std::uint8_t kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};
    if (size < sizeof kExifHeader + 8 || std::memcmp(data, kExifHeader, sizeof kExifHeader) != 0) return 1;
    const std::uint8_t* tiff = data + sizeof kExifHeader;
    const std::size_t tiffSize = size - sizeof kExifHeader;
    bool bigEndian;
    if (tiff[0] == 'M' && tiff[1] == 'M') bigEndian = true;
    else if (tiff[0] == 'I' && tiff[1] == 'I') bigEndian = false;
    else return 1;
    if (readExif16(tiff + 2, bigEndian) != 42) return 1;
    const std::uint32_t directory = readExif32(tiff + 4, bigEndian);
    if (directory > tiffSize || tiffSize - directory < 2) return 1;
    const std::uint16_t entries = readExif16(tiff + directory, bigEndian);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::uint64_t offset = std::uint64_t(directory) + 2 + std::uint64_t(i) * 12;
        if (offset + 12 > tiffSize) return 1;
        const std::uint8_t* entry = tiff + offset;
        if (readExif16(entry, bigEndian) != 0x0112) continue;
        const std::uint16_t type = readExif16(entry + 2, bigEndian);
        if (type != 3 /* SHORT */) return 1;
        const int value = readExif16(entry + 8, bigEndian);
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

// Full size when it fits the bounds, else the largest of libjpeg-turbo's scaled decodings that does; false when none
// does. Errors jump back to the caller's setjmp, like any libjpeg call.
bool chooseDecodableScale(jpeg_decompress_struct& info) {
    info.scale_num = 1;
    for (info.scale_denom = 1; info.scale_denom <= 8; info.scale_denom *= 2) {
        jpeg_calc_output_dimensions(&info);
        if (decodableSize(info.output_width, info.output_height)) return true;
    }
    return false;
}

struct JpegDecodeResult {
    PixelBuffer pixels;
    int width = 0;
    int height = 0;
    int orientation = 1;
};

// Kept free of C++ objects with destructors between setjmp and the libjpeg calls: a longjmp must not skip one.
// With `headerOnly` it stops after the header: whether that reads and declares a size that decodes, which `out` (when
// given) gets with the orientation.
bool decodeJpegInto(const unsigned char* data, unsigned long size, JpegDecodeResult* out, bool headerOnly = false) {
    // Refused before libjpeg spends anything on its scans.
    if (const auto work = jpegScanWork(data, size); !work || !work->withinBounds()) return false;
    jpeg_decompress_struct info;
    JpegErrorManager errors;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = jpegCountScans;
    installErrorManager(errors, reinterpret_cast<j_common_ptr>(&info));
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    info.progress = &progress;
    jpeg_mem_src(&info, data, size);
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.mem->max_memory_to_use = kMaxJpegWorkingBytes;
    const bool decodable = chooseDecodableScale(info);
    if (!decodable || !out) {
        jpeg_destroy_decompress(&info);
        return decodable; // without `out`, that is all that was asked
    }
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr; marker = marker->next) {
        // APP1 also carries XMP; exifOrientation skips anything that is not an "Exif" block.
        if (marker->marker != JPEG_APP0 + 1) continue;
        out->orientation = exifOrientation(marker->data, marker->data_length);
        if (out->orientation != 1) break;
    }
    if (headerOnly) {
        out->width = int(info.output_width);
        out->height = int(info.output_height);
        jpeg_destroy_decompress(&info);
        return true;
    }
    // CMYK pictures (from print workflows) are converted by hand; everything else libjpeg-turbo turns into RGBA.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    out->width = int(info.output_width);
    out->height = int(info.output_height);
    const std::size_t stride = std::size_t(out->width) * 4;
    // Rows are added as they decode, so a small file that declares a large picture touches little memory; it stops
    // at the first sign of missing data rather than decoding the grey rest of a truncated file.
    out->pixels.reserve(stride * std::size_t(out->height));
    while (info.output_scanline < info.output_height && !errors.dataMissing) {
        out->pixels.resize(stride * (std::size_t(info.output_scanline) + 1));
        JSAMPROW row = out->pixels.data() + stride * info.output_scanline;
        if (jpeg_read_scanlines(&info, &row, 1) != 1) break;
    }
    const bool complete = info.output_scanline == info.output_height && !errors.dataMissing;
    if (complete) jpeg_finish_decompress(&info);
    const bool dataMissing = errors.dataMissing;
    jpeg_destroy_decompress(&info);
    if (!complete || dataMissing) return false;
    if (cmyk) {
        // Adobe writes CMYK inverted, which is what every JPEG decoder in practice assumes.
        for (std::size_t i = 0; i < out->pixels.size(); i += 4) {
            const unsigned k = out->pixels[i + 3];
            for (int c = 0; c < 3; ++c) out->pixels[i + c] = std::uint8_t(out->pixels[i + c] * k / 255);
            out->pixels[i + 3] = 255;
        }
    }
    return true;
}

struct JpegEncodeResult {
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
};

bool encodeJpegInto(const std::uint8_t* pixels, int width, int height, int quality, JpegEncodeResult* out) {
    jpeg_compress_struct info;
    JpegErrorManager errors;
    installErrorManager(errors, reinterpret_cast<j_common_ptr>(&info));
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &out->buffer, &out->size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 4;
    info.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const std::size_t stride = std::size_t(width) * 4;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<std::uint8_t*>(pixels + stride * info.next_scanline);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

// ---- PNG --------------------------------------------------------------------------------------------------------

std::uint32_t bigEndian32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

enum class ChunkWalk { Next, Stop, Bad };

// Hands each chunk of PNG data (name, payload, payload length) to `visit` in order until it says Stop (true) or Bad
// (false); false too for data that is not PNG, a chunk that runs past the end, data that ends first, more than
// Bitmap::kMaxPngChunks chunks (`tooManyChunks` is then set) and, with `checkCrc`, a chunk whose CRC is wrong.
template <class Visit>
bool walkPngChunks(std::string_view bytes, bool checkCrc, Visit visit, bool* tooManyChunks = nullptr) {
    if (!bytes.starts_with(kPngSignature)) return false;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t at = kPngSignature.size();
    for (int chunks = 1; bytes.size() - at >= 12; ++chunks) {
        if (chunks > Bitmap::kMaxPngChunks) {
            if (tooManyChunks) *tooManyChunks = true;
            return false;
        }
        const std::uint32_t length = bigEndian32(data + at);
        if (length > bytes.size() - at - 12) return false;
        const unsigned char* type = data + at + 4;
        if (checkCrc && crc32(crc32(0, nullptr, 0), type, 4 + length) != bigEndian32(type + 4 + length)) return false;
        switch (visit(std::string_view(reinterpret_cast<const char*>(type), 4), type + 4, length)) {
        case ChunkWalk::Next: break;
        case ChunkWalk::Stop: return true;
        case ChunkWalk::Bad: return false;
        }
        at += 12 + length;
    }
    return false;
}

// What PNG data may inflate to is checked before libpng reads it (see Bitmap::kMaxPngMetadataBytes). Image data may
// make what its rows take and this much more: what a careless encoder may leave, which costs nothing to skip.
constexpr std::uint64_t kPngImageDataSlack = 64 * 1024;

// One zlib stream inflated part by part and thrown away, counting what it makes; `feed` is false once that is more
// than the budget, after at most one buffer past it. Damaged data ends the count: libpng reports it.
class CountedInflation {
public:
    explicit CountedInflation(std::uint64_t budget) : budget_(budget) {
        ready_ = inflateInit(&stream_) == Z_OK;
        if (ready_) inflateValidate(&stream_, 0); // the checksum is libpng's to check
    }
    ~CountedInflation() {
        if (ready_) inflateEnd(&stream_);
    }
    CountedInflation(const CountedInflation&) = delete;
    CountedInflation& operator=(const CountedInflation&) = delete;

    bool feed(const unsigned char* data, std::size_t size) {
        if (!ready_ || ended_) return true;
        std::array<Bytef, 32 * 1024> scratch;
        stream_.next_in = const_cast<Bytef*>(data);
        stream_.avail_in = static_cast<uInt>(size);
        do {
            stream_.next_out = scratch.data();
            stream_.avail_out = static_cast<uInt>(scratch.size());
            const int status = inflate(&stream_, Z_NO_FLUSH);
            made_ += scratch.size() - stream_.avail_out;
            if (made_ > budget_) return false;
            if (status != Z_OK) {
                ended_ = status != Z_BUF_ERROR; // Z_BUF_ERROR: this part is used up
                break;
            }
        } while (stream_.avail_in > 0 || stream_.avail_out == 0);
        return true;
    }
    std::uint64_t made() const { return made_; }

private:
    z_stream stream_{};
    std::uint64_t budget_;
    std::uint64_t made_ = 0;
    bool ready_ = false;
    bool ended_ = false;
};

// The bytes of a PNG's rows as its image data holds them (a filter byte and the packed samples of each row, of each
// of the seven passes when interlaced), from its header chunk; nothing for a colour type PNG does not have.
std::optional<std::uint64_t> pngImageDataBytes(const unsigned char* header) {
    const std::uint64_t width = bigEndian32(header);
    const std::uint64_t height = bigEndian32(header + 4);
    const unsigned depth = header[8];
    unsigned channels = 0;
    switch (header[9]) {
    case 0: channels = 1; break; // grey
    case 2: channels = 3; break; // colour
    case 3: channels = 1; break; // palette
    case 4: channels = 2; break; // grey and alpha
    case 6: channels = 4; break; // colour and alpha
    default: return std::nullopt;
    }
    const auto rows = [&](std::uint64_t columns, std::uint64_t count) {
        return columns == 0 || count == 0 ? 0 : count * (1 + (columns * channels * depth + 7) / 8);
    };
    if (header[12] == 0) return rows(width, height);
    // Adam7: each pass's first column and row, and its steps.
    constexpr int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                   {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::uint64_t total = 0;
    for (const auto& pass : kPasses) {
        const auto along = [](std::uint64_t size, int start, int step) {
            return size > std::uint64_t(start) ? (size - std::uint64_t(start) + std::uint64_t(step) - 1) / step : 0;
        };
        total += rows(along(width, pass[0], pass[2]), along(height, pass[1], pass[3]));
    }
    return total;
}

// Where a compressed text or colour profile's zlib stream starts in its chunk's payload; nothing for a chunk of
// another kind, an uncompressed text, or one too malformed for libpng to inflate.
std::optional<std::size_t> pngMetadataStream(std::string_view name, std::string_view payload) {
    const std::size_t keywordEnd = payload.find('\0');
    if (keywordEnd == std::string_view::npos) return std::nullopt;
    if (name == "zTXt" || name == "iCCP") return keywordEnd + 2; // after the compression method
    if (name != "iTXt" || payload.size() < keywordEnd + 3 || payload[keywordEnd + 1] != 1) return std::nullopt;
    const std::size_t languageEnd = payload.find('\0', keywordEnd + 3);
    if (languageEnd == std::string_view::npos) return std::nullopt;
    const std::size_t translatedEnd = payload.find('\0', languageEnd + 1);
    if (translatedEnd == std::string_view::npos) return std::nullopt;
    return translatedEnd + 1;
}

// Whether PNG data inflates within the bounds above: its compressed texts and colour profiles and, with `imageData`,
// its image data. Refused too: a header over the decoding bounds, and more chunks than Bitmap::kMaxPngChunks before
// the end chunk. Anything else malformed is left to libpng.
bool pngInflatesWithinBounds(std::string_view bytes, bool imageData) {
    std::optional<CountedInflation> image;
    std::uint64_t metadata = 0;
    bool headerSeen = false;
    bool refused = false;
    const auto refuse = [&refused] {
        refused = true;
        return ChunkWalk::Stop;
    };
    bool tooManyChunks = false;
    walkPngChunks(bytes, false, [&](std::string_view name, const unsigned char* payload, std::uint32_t length) {
        if (!headerSeen) {
            if (name != "IHDR" || length != 13) return ChunkWalk::Stop;
            headerSeen = true;
            if (!decodableSize(bigEndian32(payload), bigEndian32(payload + 4))) return refuse();
            if (const auto rows = pngImageDataBytes(payload); rows && imageData) {
                image.emplace(*rows + kPngImageDataSlack);
            }
            return ChunkWalk::Next;
        }
        if (name == "IDAT") return !image || image->feed(payload, length) ? ChunkWalk::Next : refuse();
        if (name == "IEND") return ChunkWalk::Stop;
        const std::string_view text(reinterpret_cast<const char*>(payload), length);
        if (const auto start = pngMetadataStream(name, text); start && *start < text.size()) {
            CountedInflation inflation(Bitmap::kMaxPngMetadataBytes - metadata);
            if (!inflation.feed(payload + *start, length - *start)) return refuse();
            metadata += inflation.made();
        }
        return ChunkWalk::Next;
    }, &tooManyChunks);
    return !refused && !tooManyChunks;
}

// libpng's errors jump back to the encoder, which then reports failure; warnings are silenced.
void pngErrorExit(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

void pngAppend(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void pngFlush(png_structp) {}

// PNG data read from memory by libpng's reader.
struct PngSource {
    const unsigned char* data;
    std::size_t size;
    std::size_t at;
};

void pngReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->size - source->at < length) png_error(png, "truncated");
    std::memcpy(out, source->data + source->at, length);
    source->at += length;
}

enum class PngRead { Decoded, Failed, NotHere };

// Decodes 8-bit PNG data of the given size into BGRA rows with straight alpha, exactly as libpng's simplified reader
// does for PNG_FORMAT_BGRA, but without checking the Adler-32 of the pixel data: every chunk's CRC is checked
// anyway, and the Adler-32 was about a tenth of the decoding. Pictures that reader converts (16-bit data, a gamma
// other than sRGB's) are left to it (NotHere).
PngRead decodePngToBgra(std::string_view bytes, std::uint8_t* target, std::size_t stride, int width, int height) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngErrorExit, pngWarning);
    if (!png) return PngRead::Failed;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return PngRead::Failed;
    }
    PngSource source{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0};
    png_bytep* volatile rows = nullptr;
    // Nothing below owns memory outside libpng's structures, so an error may jump back here.
    if (setjmp(png_jmpbuf(png))) {
        png_free(png, rows);
        png_destroy_read_struct(&png, &info, nullptr);
        return PngRead::Failed;
    }
    png_set_read_fn(png, &source, pngReadFromMemory);
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    png_read_info(png, info);
    if (png_get_image_width(png, info) != png_uint_32(width) ||
        png_get_image_height(png, info) != png_uint_32(height)) {
        png_error(png, "size changed");
    }
    constexpr png_fixed_point kSrgbGamma = 45455, kGammaSlack = 5000; // as the simplified reader's test
    png_fixed_point gamma = 0;
    const bool otherGamma = png_get_valid(png, info, PNG_INFO_gAMA) && png_get_gAMA_fixed(png, info, &gamma) &&
                            (gamma <= kSrgbGamma - kGammaSlack || gamma >= kSrgbGamma + kGammaSlack);
    const int colourType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    if (otherGamma || depth == 16) {
        png_destroy_read_struct(&png, &info, nullptr);
        return PngRead::NotHere;
    }
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t(width) * 4) png_error(png, "unexpected row size");
    rows = static_cast<png_bytep*>(png_malloc(png, sizeof(png_bytep) * std::size_t(height)));
    for (int y = 0; y < height; ++y) rows[y] = target + std::size_t(y) * stride;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_free(png, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return PngRead::Decoded;
}

// Compresses RGBA rows in one pass straight into `out`. The file is the one libpng's simplified writer makes:
// 8-bit RGBA, non-interlaced, marked sRGB. Fast compression skips libpng's per-row choice of filter, which costs
// several times the compression itself, and deflates at level 1: on screenshots (large flat areas) that is also
// smaller than trying every filter.
bool encodePngInto(int width, int height, const Bitmap::RowSource& rows, Bitmap::PngCompression compression,
                   Bitmap::PngChannels channels, std::string* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngErrorExit, pngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    const bool alpha = channels == Bitmap::PngChannels::Rgba;
    std::vector<std::uint8_t> scratch(std::size_t(width) * (alpha ? 4 : 3));
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, pngAppend, pngFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    if (compression == Bitmap::PngCompression::Fast) {
        png_set_compression_level(png, 1);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    }
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, rows(y, scratch.data()));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

Bitmap::Bitmap(int width, int height, PixelBuffer pixels, int orientation)
    : width_(width), height_(height), orientation_(orientation), pixels_(std::move(pixels)) {}

Bitmap Bitmap::filled(int width, int height, std::uint32_t rgba) {
    if (width <= 0 || height <= 0 || !validSize(std::uint64_t(width), std::uint64_t(height))) return {};
    const std::uint8_t colour[4] = {std::uint8_t(rgba >> 24), std::uint8_t(rgba >> 16), std::uint8_t(rgba >> 8),
                                    std::uint8_t(rgba)};
    PixelBuffer pixels(std::size_t(width) * std::size_t(height) * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) std::memcpy(&pixels[i], colour, 4);
    return Bitmap(width, height, std::move(pixels));
}

std::optional<Bitmap> Bitmap::fromRgba(int width, int height, PixelBuffer pixels) {
    if (width <= 0 || height <= 0 || !validSize(std::uint64_t(width), std::uint64_t(height))) return std::nullopt;
    if (pixels.size() != std::size_t(width) * std::size_t(height) * 4) return std::nullopt;
    return Bitmap(width, height, std::move(pixels));
}

std::optional<Bitmap> Bitmap::fromRgba(int width, int height, const std::vector<std::uint8_t>& pixels) {
    return fromRgba(width, height, PixelBuffer(pixels.begin(), pixels.end()));
}

std::optional<Bitmap> Bitmap::fromRgba(int width, int height, std::initializer_list<std::uint8_t> pixels) {
    return fromRgba(width, height, PixelBuffer(pixels.begin(), pixels.end()));
}

std::optional<Bitmap> Bitmap::decode(std::string_view bytes) {
    if (bytes.starts_with(kPngSignature)) return decodePng(bytes);
    if (bytes.starts_with(kJpegSignature)) return decodeJpeg(bytes);
    return std::nullopt;
}

bool Bitmap::hasPictureHeader(std::string_view bytes) {
    if (bytes.starts_with(kPngSignature)) {
        if (!pngInflatesWithinBounds(bytes, false)) return false;
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
        const bool decodable = decodableSize(image.width, image.height);
        png_image_free(&image);
        return decodable;
    }
    if (bytes.starts_with(kJpegSignature)) {
        return decodeJpegInto(reinterpret_cast<const unsigned char*>(bytes.data()),
                              static_cast<unsigned long>(bytes.size()), nullptr);
    }
    return false;
}

std::optional<Bitmap::Header> Bitmap::readHeader(std::string_view bytes) {
    if (bytes.starts_with(kPngSignature)) {
        if (!hasPictureHeader(bytes)) return std::nullopt;
        // hasPictureHeader read the header chunk, first after the signature.
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        return Header{int(bigEndian32(data + 16)), int(bigEndian32(data + 20)), 1};
    }
    if (!bytes.starts_with(kJpegSignature)) return std::nullopt;
    JpegDecodeResult header;
    if (!decodeJpegInto(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()),
                        &header, true)) {
        return std::nullopt;
    }
    return Header{header.width, header.height, header.orientation};
}

std::optional<Bitmap> Bitmap::decodePng(std::string_view bytes) {
    if (!pngInflatesWithinBounds(bytes, true)) return std::nullopt;
    // The simplified API keeps libpng's errors inside (it returns 0 and fills `message`), so nothing here can
    // leave the process.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
    if (!decodableSize(image.width, image.height)) {
        png_image_free(&image);
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGBA;
    PixelBuffer pixels(PNG_IMAGE_SIZE(image)); // every byte is written by libpng
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return Bitmap(int(image.width), int(image.height), std::move(pixels));
}

std::optional<Bitmap> Bitmap::decodeJpeg(std::string_view bytes) {
    JpegDecodeResult result;
    if (!decodeJpegInto(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()),
                        &result)) {
        return std::nullopt;
    }
    return Bitmap(result.width, result.height, std::move(result.pixels), result.orientation);
}

std::optional<std::string> Bitmap::encodePng(PngCompression compression) const {
    if (isEmpty()) return std::nullopt;
    const std::size_t stride = std::size_t(width_) * 4;
    return encodePngRows(
        width_, height_, [&, &rgba = pixels()](int y, std::uint8_t*) { return rgba.data() + std::size_t(y) * stride; },
        compression,
        PngChannels::Rgba);
}

std::optional<std::string> Bitmap::encodePngRows(int width, int height, const RowSource& row,
                                                 PngCompression compression, PngChannels channels) {
    if (width <= 0 || height <= 0 || !validSize(std::uint64_t(width), std::uint64_t(height)) || !row) {
        return std::nullopt;
    }
    std::string out;
    if (!encodePngInto(width, height, row, compression, channels, &out)) return std::nullopt;
    return out;
}

namespace {

// Feeds `size` bytes to a raw deflate stream that writes to the end of `out` (grown as needed; `produced` bytes of
// it are written so far).
bool deflateInto(z_stream& stream, std::string& out, std::size_t& produced, const Bytef* data, uInt size, int flush) {
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = size;
    while (true) {
        if (produced == out.size()) out.resize(out.size() * 2 + 4096);
        stream.next_out = reinterpret_cast<Bytef*>(out.data()) + produced;
        stream.avail_out = static_cast<uInt>(out.size() - produced);
        const int status = deflate(&stream, flush);
        produced = out.size() - stream.avail_out;
        if (status == Z_STREAM_ERROR) return false;
        if (flush == Z_FINISH) {
            if (status == Z_STREAM_END) return true;
        } else if (stream.avail_in == 0 && stream.avail_out != 0) {
            return true;
        }
    }
}

} // namespace

std::optional<Bitmap::PngPart> Bitmap::deflatePngRows(int width, int firstRow, int rowCount, const RowSource& row,
                                                      PngChannels channels, bool last) {
    if (width <= 0 || rowCount <= 0 || firstRow < 0 || !row || !validSize(std::uint64_t(width), 1)) {
        return std::nullopt;
    }
    const std::size_t rowBytes = std::size_t(width) * (channels == PngChannels::Rgba ? 4 : 3);
    z_stream stream{};
    // Raw deflate (the stream's header and checksum are the whole picture's), level 1, as PngCompression::Fast.
    if (deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
    PngPart part;
    part.adler = std::uint32_t(adler32(0, nullptr, 0));
    std::string& out = part.deflated;
    // Grown as the part needs: screens compress many times over, and the worst case's room would all be touched.
    out.resize(std::max<std::size_t>(4096, std::size_t(rowCount) * (rowBytes + 1) / 16));
    std::size_t produced = 0;
    std::vector<std::uint8_t> scratch(rowBytes);
    static constexpr Bytef kNoFilter = 0;
    bool ok = true;
    for (int i = 0; i < rowCount && ok; ++i) {
        const std::uint8_t* pixels = row(firstRow + i, scratch.data());
        const bool final = i + 1 == rowCount;
        // Every row starts with its filter type; the part ends flushed to a byte boundary, the picture finished.
        ok = pixels && deflateInto(stream, out, produced, &kNoFilter, 1, Z_NO_FLUSH) &&
             deflateInto(stream, out, produced, pixels, uInt(rowBytes),
                         final ? (last ? Z_FINISH : Z_SYNC_FLUSH) : Z_NO_FLUSH);
        if (ok) {
            part.adler = std::uint32_t(adler32(part.adler, &kNoFilter, 1));
            part.adler = std::uint32_t(adler32(part.adler, pixels, uInt(rowBytes)));
        }
    }
    deflateEnd(&stream);
    if (!ok) return std::nullopt;
    out.resize(produced);
    part.rawBytes = std::uint64_t(rowCount) * (rowBytes + 1);
    part.last = last;
    return part;
}

std::optional<std::string> Bitmap::pngFromParts(int width, int height, PngChannels channels,
                                                const std::vector<PngPart>& parts) {
    if (width <= 0 || height <= 0 || !validSize(std::uint64_t(width), std::uint64_t(height)) || parts.empty()) {
        return std::nullopt;
    }
    const bool alpha = channels == PngChannels::Rgba;
    const std::uint64_t expected = std::uint64_t(height) * (std::uint64_t(width) * (alpha ? 4 : 3) + 1);
    // The zlib stream: its header (deflate, 32K window, fastest), the parts, the Adler-32 of all they hold.
    std::string data("\x78\x01", 2);
    std::size_t deflated = 0;
    for (const PngPart& part : parts) deflated += part.deflated.size();
    // One allocation each for the stream and the file: growing them would copy and fault in fresh memory again.
    data.reserve(2 + deflated + 4);
    std::uint64_t raw = 0;
    uLong adler = adler32(0, nullptr, 0);
    for (const PngPart& part : parts) {
        if (part.last != (&part == &parts.back())) return std::nullopt;
        data += part.deflated;
        adler = adler32_combine(adler, part.adler, z_off_t(part.rawBytes));
        raw += part.rawBytes;
    }
    if (raw != expected) return std::nullopt;
    for (int shift = 24; shift >= 0; shift -= 8) data.push_back(char((adler >> shift) & 0xFF));

    std::string out;
    constexpr std::size_t kAroundTheStream = 128; // signature, header, colour space, the chunks' frames
    out.reserve(data.size() + kAroundTheStream);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngErrorExit, pngWarning);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return std::nullopt;
    }
    png_set_write_fn(png, &out, pngAppend, pngFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(png, info);
    // The compressed stream is written as it is; libpng writes the chunks around it.
    static constexpr png_byte kIdat[5] = "IDAT", kIend[5] = "IEND";
    png_write_chunk(png, kIdat, reinterpret_cast<png_const_bytep>(data.data()), data.size());
    png_write_chunk(png, kIend, nullptr, 0);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::optional<std::string> Bitmap::encodeJpeg(int quality) const {
    if (isEmpty()) return std::nullopt;
    JpegEncodeResult result;
    const bool ok = encodeJpegInto(pixels().data(), width_, height_, std::clamp(quality, 0, 100), &result);
    std::optional<std::string> out;
    if (ok && result.buffer != nullptr) out.emplace(reinterpret_cast<const char*>(result.buffer), result.size);
    std::free(result.buffer);
    return out;
}

std::uint32_t Bitmap::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const std::uint8_t* p = &pixels()[(std::size_t(y) * std::size_t(width_) + std::size_t(x)) * 4];
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

namespace {
std::mutex drawingSupportMutex;
Bitmap::DrawingSupport drawingSupport; // guarded by drawingSupportMutex

bool allOpaque(const PixelBuffer& rgba) {
    for (std::size_t i = 3; i < rgba.size(); i += 4) {
        if (rgba[i] != 255) return false;
    }
    return true;
}
} // namespace

void Bitmap::setDrawingSupport(DrawingSupport support) {
    std::lock_guard lock(drawingSupportMutex);
    drawingSupport = support;
}

void Bitmap::prepareForDrawing() const {
    // A later decoding makes its picture ready for drawing itself.
    if (drawingForm_ || isEmpty() || restored_ || later_) return;
    DrawingSupport support;
    {
        std::lock_guard lock(drawingSupportMutex);
        support = drawingSupport;
    }
    if (!support.prepare) return;
    drawingForm_ = support.prepare(*this);
    if (drawingForm_ && support.restore && allOpaque(pixels_)) {
        // Made ready as an opaque picture, as one decoded straight into its form is.
        if (support.finish) {
            if (auto finished = support.finish(drawingForm_, true)) drawingForm_ = std::move(finished);
        }
        restored_ = std::make_shared<RestoredPixels>();
        restored_->restore = support.restore;
        PixelBuffer().swap(pixels_);
    }
}

std::optional<Bitmap> Bitmap::decodeForDrawing(std::string_view bytes) {
    DrawingSupport support;
    {
        std::lock_guard lock(drawingSupportMutex);
        support = drawingSupport;
    }
    if (!bytes.starts_with(kPngSignature) || !support.allocate || !support.finish || !support.restore) {
        auto bitmap = decode(bytes);
        if (bitmap) bitmap->prepareForDrawing();
        return bitmap;
    }
    if (!pngInflatesWithinBounds(bytes, true)) return std::nullopt;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
    const int width = int(image.width), height = int(image.height);
    WritableForm target = decodableSize(image.width, image.height) ? support.allocate(width, height) : WritableForm{};
    if (!target.form || !target.data || target.stride < std::size_t(width) * 4) {
        png_image_free(&image);
        return std::nullopt;
    }
    const PngRead read = decodePngToBgra(bytes, target.data, target.stride, width, height);
    if (read == PngRead::NotHere) {
        image.format = PNG_FORMAT_BGRA;
        if (!png_image_finish_read(&image, nullptr, target.data, png_int_32(target.stride), nullptr)) {
            png_image_free(&image);
            return std::nullopt;
        }
    } else {
        png_image_free(&image);
        if (read == PngRead::Failed) return std::nullopt;
    }
    // A picture whose file has no alpha is opaque without looking at every pixel.
    const bool declaredOpaque = pngDeclaresOpaque(bytes);
    bool opaque = true;
    for (int y = 0; y < height && opaque && !declaredOpaque; ++y) {
        const std::uint8_t* row = target.data + std::size_t(y) * target.stride;
        for (int x = 0; x < width; ++x) {
            if (row[std::size_t(x) * 4 + 3] != 255) {
                opaque = false;
                break;
            }
        }
    }
    Bitmap bitmap(width, height, PixelBuffer{});
    if (!opaque) {
        // A translucent picture keeps its straight RGBA as well: premultiplying loses what a restore would need.
        bitmap.pixels_.resize(std::size_t(width) * std::size_t(height) * 4);
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* in = target.data + std::size_t(y) * target.stride;
            std::uint8_t* out = bitmap.pixels_.data() + std::size_t(y) * std::size_t(width) * 4;
            for (int x = 0; x < width; ++x, in += 4, out += 4) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                out[3] = in[3];
            }
        }
    } else {
        bitmap.restored_ = std::make_shared<RestoredPixels>();
        bitmap.restored_->restore = support.restore;
    }
    bitmap.drawingForm_ = support.finish(std::move(target.form), opaque);
    if (!bitmap.drawingForm_) return std::nullopt;
    return bitmap;
}

namespace {

// The width and height of a PNG whose chunks are all whole: the header chunk first, each chunk inside the data with
// its checksum right, up to the end chunk. Nothing for anything else (a truncated or damaged file among them).
std::optional<std::pair<int, int>> intactPngSize(std::string_view bytes) {
    std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
    const bool intact = walkPngChunks(bytes, true, [&](std::string_view name, const unsigned char* payload,
                                                       std::uint32_t length) {
        if (size) return name == "IEND" ? ChunkWalk::Stop : ChunkWalk::Next;
        if (name != "IHDR" || length != 13) return ChunkWalk::Bad;
        size = std::pair{bigEndian32(payload), bigEndian32(payload + 4)};
        return ChunkWalk::Next;
    });
    if (!intact || !decodableSize(size->first, size->second)) return std::nullopt;
    return std::pair{int(size->first), int(size->second)};
}

} // namespace

bool Bitmap::pngDeclaresOpaque(std::string_view bytes) {
    bool headerSeen = false;
    // The colour type is in the header chunk; a transparent colour key (tRNS) would come before the pixel data.
    return walkPngChunks(bytes, false, [&](std::string_view name, const unsigned char* payload, std::uint32_t length) {
        if (!headerSeen) {
            constexpr unsigned char kGrey = 0, kColour = 2;
            if (name != "IHDR" || length != 13 || (payload[9] != kGrey && payload[9] != kColour)) return ChunkWalk::Bad;
            headerSeen = true;
            return ChunkWalk::Next;
        }
        if (name == "tRNS") return ChunkWalk::Bad;
        return name == "IDAT" ? ChunkWalk::Stop : ChunkWalk::Next;
    });
}

std::optional<Bitmap> Bitmap::decodeForDrawingLater(std::string bytes) {
    const auto size = intactPngSize(bytes);
    if (!size) {
        if (bytes.starts_with(kPngSignature)) return std::nullopt;
        return decodeForDrawing(bytes);
    }
    Bitmap bitmap(size->first, size->second, PixelBuffer{});
    bitmap.later_ = std::make_shared<LaterDecoding>();
    bitmap.later_->declaresOpaque = pngDeclaresOpaque(bytes);
    bitmap.later_->bytes = std::move(bytes);
    return bitmap;
}

bool Bitmap::isDecoded() const { return !later_ || later_->done; }

const Bitmap& Bitmap::resolved() const {
    if (!later_) return *this;
    LaterDecoding& later = *later_;
    std::call_once(later.once, [&] {
        auto picture = decodeForDrawing(later.bytes);
        // Its size was promised from the header: data that turns out not to decode shows nothing, at that size.
        if (!picture || picture->width() != width_ || picture->height() != height_) {
            picture = filled(width_, height_, 0);
        }
        later.picture = std::make_unique<Bitmap>(std::move(*picture));
        std::string().swap(later.bytes);
        later.done = true;
    });
    return *later.picture;
}

bool Bitmap::holdsRgbaPixels() const {
    if (later_) return later_->done && later_->picture->holdsRgbaPixels();
    return !restored_ || !restored_->rgba.empty() || isEmpty();
}

const PixelBuffer& Bitmap::pixels() const {
    if (later_) return resolved().pixels();
    if (!restored_) return pixels_;
    std::call_once(restored_->once, [this] {
        PixelBuffer rgba;
        const auto restore = restored_->restore;
        if (!restore || !restore(drawingForm_, width_, height_, rgba) || rgba.size() != byteCount()) {
            // Never short: readers index by width and height.
            rgba.assign(byteCount(), 0);
        }
        restored_->rgba = std::move(rgba);
    });
    return restored_->rgba;
}

void Bitmap::setPixel(int x, int y, std::uint32_t rgba) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    if (later_) {
        Bitmap own = resolved(); // this bitmap's own copy of the decoded picture, which it may change
        *this = std::move(own);
    }
    if (restored_) {
        pixels_ = pixels(); // this bitmap's own copy, which it may change
        restored_.reset();
    }
    drawingForm_.reset();
    std::uint8_t* p = &pixels_[(std::size_t(y) * std::size_t(width_) + std::size_t(x)) * 4];
    p[0] = std::uint8_t(rgba >> 24);
    p[1] = std::uint8_t(rgba >> 16);
    p[2] = std::uint8_t(rgba >> 8);
    p[3] = std::uint8_t(rgba);
}

} // namespace base
