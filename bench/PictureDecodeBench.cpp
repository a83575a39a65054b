// What a picture from outside costs its decoding (base::Bitmap::decode, which the app runs off the main thread): a
// photo-sized progressive JPEG as libjpeg's own script writes it (ten scans), and the pictures that ask for far more
// work than their pixels: a 5 600 × 5 600 grey JPEG in 100 scans (128 KB) and a 64 × 64 PNG of 800 000 empty chunks.
// Those two are refused before any of their scans or chunks is decoded; beside them, what libjpeg and libpng spend
// on the same bytes when nothing stands in front of them (the JPEG decoded at half size, as the app decoded it before
// its scans were weighed).
// Its own main prints, after the table, each picture's time and what became of it.
// Build with the release preset: build/release/bench/picture_decode_bench.

#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <png.h>
#include <zlib.h>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "bench/MedianTimes.h"
#include "platform/base/Bitmap.h"

namespace {

using base::Bitmap;

// A JPEG of `width` × `height` from `row(y, samples)`, in libjpeg's own progressive script.
std::string progressiveJpeg(int width, int height, int components,
                            const std::function<void(int, std::vector<std::uint8_t>&)>& row) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> samples(std::size_t(width) * components);
    while (info.next_scanline < info.image_height) {
        row(int(info.next_scanline), samples);
        JSAMPROW rows[] = {samples.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string jpeg(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return jpeg;
}

// The JPEG with its last scan repeated until it has `scans`: each copy goes over every block once more.
std::string withScans(const std::string& jpeg, int scans) {
    int count = 0;
    for (auto at = jpeg.find("\xFF\xDA"); at != std::string::npos; at = jpeg.find("\xFF\xDA", at + 2)) ++count;
    const std::size_t last = jpeg.rfind("\xFF\xDA");
    const std::string scan = jpeg.substr(last, jpeg.size() - 2 - last);
    std::string more = jpeg.substr(0, jpeg.size() - 2);
    for (; count < scans; ++count) more += scan;
    return more + "\xFF\xD9";
}

void putBigEndian32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = char(value >> (24 - 8 * i));
}

std::string pngChunk(std::string_view type, std::string_view data) {
    std::string chunk(4, '\0');
    putBigEndian32(chunk, 0, std::uint32_t(data.size()));
    chunk.append(type).append(data);
    chunk.resize(chunk.size() + 4);
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.data() + 4), uInt(4 + data.size()));
    putBigEndian32(chunk, chunk.size() - 4, std::uint32_t(crc));
    return chunk;
}

// A 64 × 64 grey PNG whose header is followed by `chunks` empty unknown chunks.
std::string pngOfEmptyChunks(int chunks) {
    std::string header(13, '\0');
    putBigEndian32(header, 0, 64);
    putBigEndian32(header, 4, 64);
    header[8] = 8;
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header);
    const std::string empty = pngChunk("prVt", "");
    png.reserve(png.size() + std::size_t(chunks) * empty.size() + 256);
    for (int i = 0; i < chunks; ++i) png += empty;
    const std::string rows(64 * 65, '\0');
    uLongf size = compressBound(uLong(rows.size()));
    std::string deflated(size, '\0');
    compress2(reinterpret_cast<Bytef*>(deflated.data()), &size, reinterpret_cast<const Bytef*>(rows.data()),
              uLong(rows.size()), 9);
    deflated.resize(size);
    return png + pngChunk("IDAT", deflated) + pngChunk("IEND", "");
}

struct JpegJump {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// libjpeg alone, as the app called it before: the header, a half-size RGBA decoding of every scan, every row.
bool libjpegAlone(const std::string& jpeg) {
    jpeg_decompress_struct info;
    JpegJump errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = [](j_common_ptr common) { std::longjmp(reinterpret_cast<JpegJump*>(common->err)->jump, 1); };
    errors.base.output_message = [](j_common_ptr) {};
    std::vector<std::uint8_t> row;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = info.image_width > 4096 ? 2 : 1;
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    row.resize(std::size_t(info.output_width) * 4);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// libpng's simplified reader alone.
bool libpngAlone(const std::string& png) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return false;
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    const bool read = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return read;
}

struct Picture {
    std::string name;
    std::string bytes;
    std::function<std::string(const std::string&)> decode; // what became of it
};

std::vector<Picture>& pictures() {
    static std::vector<Picture> made;
    return made;
}

std::string throughBitmap(const std::string& bytes) {
    const auto bitmap = Bitmap::decode(bytes);
    return bitmap ? "decoded " + std::to_string(bitmap->width()) + "x" + std::to_string(bitmap->height()) : "refused";
}

void registerAll() {
    // A photo's worth of detail: gradients with a little texture, so that every scan carries data.
    const std::string photo = progressiveJpeg(2000, 1500, 3, [](int y, std::vector<std::uint8_t>& samples) {
        for (std::size_t x = 0; x < samples.size() / 3; ++x) {
            samples[x * 3] = std::uint8_t(x / 8 + y / 16);
            samples[x * 3 + 1] = std::uint8_t((x * 7 + std::size_t(y) * 3) % 251);
            samples[x * 3 + 2] = std::uint8_t(std::size_t(y) / 6 ^ x / 5);
        }
    });
    const std::string manyScans = withScans(
        progressiveJpeg(5600, 5600, 1, [](int, std::vector<std::uint8_t>& samples) {
            std::fill(samples.begin(), samples.end(), 128);
        }),
        100);
    const std::string chunky = pngOfEmptyChunks(800'000);
    const auto alone = [](bool (*decode)(const std::string&)) {
        return [decode](const std::string& bytes) { return std::string(decode(bytes) ? "decoded" : "failed"); };
    };
    pictures() = {
        {"photo_2000x1500_10_scans", photo, throughBitmap},
        {"grey_5600x5600_100_scans", manyScans, throughBitmap},
        {"grey_5600x5600_100_scans_libjpeg_alone", manyScans, alone(libjpegAlone)},
        {"png_64x64_800000_chunks", chunky, throughBitmap},
        {"png_64x64_800000_chunks_libpng_alone", chunky, alone(libpngAlone)},
    };
    for (const Picture& picture : pictures()) {
        benchmark::RegisterBenchmark(("BM_Decode/" + picture.name).c_str(),
                                     [&picture](benchmark::State& state) {
                                         for (auto _ : state) benchmark::DoNotOptimize(picture.decode(picture.bytes));
                                     })
            ->Unit(benchmark::kMillisecond);
    }
}

void printFigures(const MedianTimes& times) {
    std::printf("\npicture                                  bytes      ms/decode  result\n");
    for (const Picture& picture : pictures()) {
        std::printf("%-38s  %9zu  %10.3f  %s\n", picture.name.c_str(), picture.bytes.size(),
                    times.seconds("BM_Decode/" + picture.name), picture.decode(picture.bytes).c_str());
    }
}

} // namespace

int main(int argc, char** argv) {
    registerAll();
    return runThenPrint(argc, argv, printFigures);
}
