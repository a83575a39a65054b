#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
#include <algorithm>

#include <png.h>
#include <zlib.h>
// jpeglib.h needs size_t and FILE declared first.
#include <cstdio>
#include <jpeglib.h>

#include "platform/base/Bitmap.h"
#include "tests/PeakMemory.h"

namespace {

using base::Bitmap;
using testing::memory::resetPeakMemory;
using testing::memory::statusKilobytes;

// A picture with a different colour and alpha in every pixel, so that a lossless round trip is really checked.
Bitmap gradient(int width, int height) {
    Bitmap bitmap = Bitmap::filled(width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.setPixel(x, y, (std::uint32_t(x * 7) << 24) | (std::uint32_t(y * 5) << 16) |
                                      (std::uint32_t((x + y) * 3) << 8) | std::uint32_t(255 - x));
    return bitmap;
}

// Four flat quadrants: JPEG keeps flat areas close to their colour.
Bitmap quadrants(int size) {
    Bitmap bitmap = Bitmap::filled(size, size, 0xFFFFFFFF);
    const std::uint32_t colours[4] = {0xD02020FF, 0x20C040FF, 0x2040D0FF, 0x808080FF};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) bitmap.setPixel(x, y, colours[(y >= size / 2) * 2 + (x >= size / 2)]);
    return bitmap;
}

bool closeColour(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift = 8; shift < 32; shift += 8) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    }
    return true;
}

void putBigEndian32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = char(value >> (24 - 8 * i));
}

// Rewrites the size in a PNG's IHDR chunk and fixes its CRC, so that only the size is wrong.
std::string pngWithSize(std::uint32_t width, std::uint32_t height) {
    std::string png = *gradient(4, 4).encodePng();
    // Signature (8), chunk length (4), "IHDR" (4), then width and height; the CRC follows the 13 data bytes.
    putBigEndian32(png, 16, width);
    putBigEndian32(png, 20, height);
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
    putBigEndian32(png, 29, std::uint32_t(crc));
    return png;
}

// Rewrites the size in a JPEG's SOF0 frame header.
std::string jpegWithSize(std::uint16_t width, std::uint16_t height) {
    std::string jpeg = *gradient(8, 8).encodeJpeg(90);
    const auto frame = jpeg.find("\xFF\xC0", 0, 2);
    EXPECT_NE(frame, std::string::npos);
    // Marker (2), length (2), precision (1), then height and width.
    jpeg[frame + 5] = char(height >> 8);
    jpeg[frame + 6] = char(height);
    jpeg[frame + 7] = char(width >> 8);
    jpeg[frame + 8] = char(width);
    return jpeg;
}

// A JPEG carrying an APP1 Exif block with a one-entry image directory: the Orientation tag (or `tag`) of `type`.
std::string jpegWithExif(bool bigEndian, std::uint16_t tag, std::uint16_t type, std::uint16_t value,
                         bool truncateDirectory = false) {
    auto put16 = [&](std::string& s, std::uint16_t v) {
        if (bigEndian) s += {char(v >> 8), char(v)};
        else s += {char(v), char(v >> 8)};
    };
    auto put32 = [&](std::string& s, std::uint32_t v) {
        if (bigEndian) s += {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        else s += {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    };
    std::string exif("Exif\0\0", 6);
    exif += bigEndian ? "MM" : "II";
    put16(exif, 42);
    put32(exif, 8);
    put16(exif, 1);
    put16(exif, tag);
    put16(exif, type);
    put32(exif, 1);
    put16(exif, value);
    put16(exif, 0);
    if (truncateDirectory) exif.resize(exif.size() - 6);
    const std::uint16_t length = std::uint16_t(exif.size() + 2);
    std::string segment = {char(0xFF), char(0xE1), char(length >> 8), char(length)};
    std::string jpeg = *quadrants(16).encodeJpeg(90);
    return jpeg.substr(0, 2) + segment + exif + jpeg.substr(2);
}

// A flat JPEG of `side` × `side` in a colour space our own encoder never writes (grey, or CMYK stored inverted as
// Adobe does), or in scans of increasing detail (progressive) as our own encoder never writes either.
// `lumaSampling` (1-4), where given, is the first component's sampling across and down, the others' being 1, and
// `script`, where given, the scans in place of libjpeg's own.
std::string flatJpeg(J_COLOR_SPACE space, int components, std::vector<std::uint8_t> sample, int side = 16,
                     bool progressive = false, int lumaSampling = 0, const std::vector<jpeg_scan_info>& script = {}) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(side);
    info.image_height = JDIMENSION(side);
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (lumaSampling > 0) {
        info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = lumaSampling;
        for (int i = 1; i < components; ++i) info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
    }
    if (progressive) jpeg_simple_progression(&info);
    if (!script.empty()) {
        info.scan_info = script.data();
        info.num_scans = int(script.size());
    }
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row;
    for (int x = 0; x < side; ++x) row.insert(row.end(), sample.begin(), sample.end());
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string jpeg(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return jpeg;
}

TEST(BitmapTest, GreyAndCmykJpegsDecodeToRgba) {
    const auto grey = Bitmap::decode(flatJpeg(JCS_GRAYSCALE, 1, {128}));
    ASSERT_TRUE(grey.has_value());
    EXPECT_TRUE(closeColour(grey->pixelAt(8, 8), 0x808080FF, 2)) << std::hex << grey->pixelAt(8, 8);
    EXPECT_EQ(grey->pixelAt(8, 8) & 0xFF, 0xFFu);
    // Inverted CMYK of pure red: C' = 255, M' = Y' = 0, K' = 255.
    const auto cmyk = Bitmap::decode(flatJpeg(JCS_CMYK, 4, {255, 0, 0, 255}));
    ASSERT_TRUE(cmyk.has_value());
    EXPECT_TRUE(closeColour(cmyk->pixelAt(8, 8), 0xFF0000FF, 4)) << std::hex << cmyk->pixelAt(8, 8);
    EXPECT_EQ(cmyk->pixelAt(8, 8) & 0xFF, 0xFFu);
}

TEST(BitmapTest, PngRoundTripKeepsEveryPixelAndAlpha) {
    struct Case {
        int width;
        int height;
        Bitmap::PngCompression compression;
    };
    for (const Case c : {Case{37, 23, Bitmap::PngCompression::Default}, Case{37, 23, Bitmap::PngCompression::Fast},
                         Case{1, 1, Bitmap::PngCompression::Fast}, Case{300, 2, Bitmap::PngCompression::Default}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " level " << int(c.compression));
        const Bitmap original = gradient(c.width, c.height);
        const auto png = original.encodePng(c.compression);
        ASSERT_TRUE(png.has_value());
        const auto decoded = Bitmap::decode(*png);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->width(), c.width);
        EXPECT_EQ(decoded->height(), c.height);
        EXPECT_EQ(decoded->pixels(), original.pixels());
        EXPECT_EQ(decoded->orientation(), 1);
    }
}

// A picture held elsewhere is encoded a row at a time, from the rows' own memory or from the scratch row.
TEST(BitmapTest, PngFromRowsMatchesTheBitmapItWasGivenAsRows) {
    const Bitmap original = gradient(41, 17);
    const std::size_t stride = std::size_t(original.width()) * 4;
    for (const bool intoScratch : {false, true}) {
        SCOPED_TRACE(intoScratch ? "scratch" : "own rows");
        const auto png = Bitmap::encodePngRows(
            original.width(), original.height(),
            [&](int y, std::uint8_t* scratch) -> const std::uint8_t* {
                const std::uint8_t* row = original.pixels().data() + std::size_t(y) * stride;
                if (!intoScratch) return row;
                std::copy(row, row + stride, scratch);
                return scratch;
            },
            Bitmap::PngCompression::Fast);
        ASSERT_TRUE(png.has_value());
        EXPECT_EQ(Bitmap::decode(*png), original);
    }
    const Bitmap::RowSource never = [](int, std::uint8_t*) -> const std::uint8_t* {
        ADD_FAILURE() << "no row is asked for a picture of no size";
        return nullptr;
    };
    EXPECT_FALSE(Bitmap::encodePngRows(0, 5, never).has_value());
    EXPECT_FALSE(Bitmap::encodePngRows(5, -1, never).has_value());
    EXPECT_FALSE(Bitmap::encodePngRows(5, 5, nullptr).has_value());
}

TEST(BitmapTest, PngIsCompressedAtEveryLevel) {
    const Bitmap flat = Bitmap::filled(256, 256, 0x336699FF);
    for (const auto compression : {Bitmap::PngCompression::Default, Bitmap::PngCompression::Fast}) {
        SCOPED_TRACE(int(compression));
        const auto png = flat.encodePng(compression);
        ASSERT_TRUE(png.has_value());
        EXPECT_LT(png->size(), flat.byteCount() / 20) << "a flat picture of 256 KB compresses to a few KB";
        EXPECT_EQ(Bitmap::decode(*png), flat);
    }
}

TEST(BitmapTest, JpegRoundTripKeepsSizeAndColoursApproximately) {
    const Bitmap original = quadrants(64);
    for (int quality : {100, 75, 10}) {
        SCOPED_TRACE(quality);
        const auto jpeg = original.encodeJpeg(quality);
        ASSERT_TRUE(jpeg.has_value());
        const auto decoded = Bitmap::decode(*jpeg);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->width(), 64);
        EXPECT_EQ(decoded->height(), 64);
        EXPECT_EQ(decoded->orientation(), 1);
        // Centres of the four quadrants, away from the block edges where JPEG rings.
        for (auto [x, y] : {std::pair{16, 16}, {48, 16}, {16, 48}, {48, 48}}) {
            EXPECT_TRUE(closeColour(decoded->pixelAt(x, y), original.pixelAt(x, y), quality >= 75 ? 6 : 24))
                << std::hex << decoded->pixelAt(x, y) << " vs " << original.pixelAt(x, y);
            EXPECT_EQ(decoded->pixelAt(x, y) & 0xFF, 0xFFu) << "JPEG pictures are opaque";
        }
    }
    EXPECT_LT(original.encodeJpeg(10)->size(), original.encodeJpeg(100)->size());
}

TEST(BitmapTest, JpegExifOrientationIsReadButNotApplied) {
    struct Case {
        const char* name;
        bool bigEndian;
        std::uint16_t tag, type, value;
        bool truncated;
        int expected;
    };
    const Case cases[] = {
        {"big-endian 6", true, 0x0112, 3, 6, false, 6},
        {"little-endian 8", false, 0x0112, 3, 8, false, 8},
        {"little-endian 3", false, 0x0112, 3, 3, false, 3},
        {"value out of range", true, 0x0112, 3, 9, false, 1},
        {"wrong type", true, 0x0112, 4, 6, false, 1},
        {"other tag only", true, 0x0110, 3, 6, false, 1},
        {"directory cut short", true, 0x0112, 3, 6, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = Bitmap::decode(jpegWithExif(c.bigEndian, c.tag, c.type, c.value, c.truncated));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->orientation(), c.expected);
        // Not rotated: still 16 × 16 with the red quadrant top left.
        EXPECT_TRUE(closeColour(decoded->pixelAt(4, 4), 0xD02020FF, 8));
    }
}

TEST(BitmapTest, CorruptOrTruncatedDataGivesNothing) {
    const std::string png = *gradient(32, 32).encodePng();
    const std::string jpeg = *quadrants(64).encodeJpeg(90);
    std::string pngBadCrc = png;
    pngBadCrc[30] ^= 0x55; // inside IHDR: the CRC no longer matches
    std::string pngBadData = png;
    pngBadData[png.size() / 2] ^= 0x55;
    std::string jpegGarbledScan = jpeg;
    for (std::size_t i = jpeg.size() / 2; i < jpeg.size() - 2; ++i) jpegGarbledScan[i] = char(0xFF);
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"text", "definitely not a picture"},
        {"GIF", "GIF89a\x01\x00\x01\x00\x00\x00\x00;"},
        {"PNG signature only", png.substr(0, 8)},
        {"PNG cut in half", png.substr(0, png.size() / 2)},
        {"PNG pixel data damaged", pngBadData},
        {"PNG header CRC broken", pngBadCrc},
        {"JPEG start marker only", jpeg.substr(0, 3)},
        {"JPEG cut in half", jpeg.substr(0, jpeg.size() / 2)},
        {"JPEG garbled scan", jpegGarbledScan},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Bitmap::decode(bytes).has_value());
    }
}

TEST(BitmapTest, ZeroOrOversizedDeclaredSizeGivesNothing) {
    // 8000 × 7000 is over the decoding bounds; 2000 × 2000 is within them, but its pixel data is missing.
    const std::pair<const char*, std::string> cases[] = {
        {"PNG 8000x7000", pngWithSize(8000, 7000)},
        {"PNG 1000000x1000000", pngWithSize(1'000'000, 1'000'000)},
        {"PNG 0x4", pngWithSize(0, 4)},
        {"PNG 2000x2000 without data", pngWithSize(2000, 2000)},
        {"JPEG 65535x65535", jpegWithSize(65535, 65535)},
        {"JPEG 8000x7000", jpegWithSize(8000, 7000)},
        {"JPEG 0 wide", jpegWithSize(0, 8)},
        {"JPEG 0 high", jpegWithSize(8, 0)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Bitmap::decode(bytes).has_value());
    }
    // The patching itself is sound: the unchanged size still decodes.
    EXPECT_TRUE(Bitmap::decode(pngWithSize(4, 4)).has_value());
    EXPECT_TRUE(Bitmap::decode(jpegWithSize(8, 8)).has_value());
}

// A few hundred bytes of a file can declare any size: decoding is bounded by what the app can show. A JPEG over the
// bounds is decoded at a scale that fits, anything else over them is no picture.
TEST(BitmapTest, DecodingStaysWithinWhatTheAppCanShow) {
    const auto halved = Bitmap::decode(*Bitmap::filled(4200, 64, 0x2040D0FF).encodeJpeg(90));
    ASSERT_TRUE(halved.has_value());
    EXPECT_EQ(halved->width(), 2100);
    EXPECT_EQ(halved->height(), 32);
    EXPECT_TRUE(closeColour(halved->pixelAt(1000, 16), 0x2040D0FF, 8));

    const auto quartered = Bitmap::decode(*Bitmap::filled(16, 9000, 0x808080FF).encodeJpeg(90));
    ASSERT_TRUE(quartered.has_value());
    EXPECT_EQ(quartered->width(), 4);
    EXPECT_EQ(quartered->height(), 2250);

    // Within the side bound but over the byte budget: 4096 × 4096 × 4 bytes is 64 MiB.
    const auto square = Bitmap::decode(*Bitmap::filled(4096, 4096, 0xD02020FF).encodeJpeg(50));
    ASSERT_TRUE(square.has_value());
    EXPECT_EQ(square->width(), 2048);
    EXPECT_LE(square->byteCount(), Bitmap::kMaxDecodedBytes);

    EXPECT_TRUE(Bitmap::decode(*Bitmap::filled(4096, 8, 0xFFFFFFFF).encodePng()).has_value());
    EXPECT_FALSE(Bitmap::decode(*Bitmap::filled(4097, 8, 0xFFFFFFFF).encodePng()).has_value());
    EXPECT_FALSE(Bitmap::decode(*Bitmap::filled(8, 4097, 0xFFFFFFFF).encodePng()).has_value());
    EXPECT_FALSE(Bitmap::decode(*Bitmap::filled(3000, 3000, 0xFFFFFFFF).encodePng()).has_value())
        << "over the byte budget";

    // Declared sizes of tiny files: refused, or too big even at 1/8, or their data is missing.
    for (const auto& [name, bytes] : {std::pair<const char*, std::string>{"PNG 7000x7000", pngWithSize(7000, 7000)},
                                      {"JPEG 7000x7000", jpegWithSize(7000, 7000)},
                                      {"JPEG 40000x8", jpegWithSize(40000, 8)},
                                      {"PNG 4096x4096", pngWithSize(4096, 4096)}}) {
        SCOPED_TRACE(name);
        EXPECT_LT(bytes.size(), 1000u);
        EXPECT_FALSE(Bitmap::decode(bytes).has_value());
    }
}

// A flat progressive JPEG as libjpeg's encoder writes one (ten scans in colour, six in grey), and the same with one
// of its scans (the last unless told) repeated at its end until it has `scans`: each copy is a few bytes that make
// the decoder go over the blocks of that scan's components once more.
std::string progressiveJpeg(int size) {
    return flatJpeg(JCS_RGB, 3, {128, 128, 128}, size, true);
}
std::string progressiveGreyJpeg(int size) {
    return flatJpeg(JCS_GRAYSCALE, 1, {128}, size, true);
}
std::vector<std::size_t> scanStarts(const std::string& jpeg) {
    std::vector<std::size_t> starts;
    for (auto at = jpeg.find("\xFF\xDA"); at != std::string::npos; at = jpeg.find("\xFF\xDA", at + 2)) {
        starts.push_back(at);
    }
    return starts;
}
int scansOf(const std::string& jpeg) { return int(scanStarts(jpeg).size()); }
std::string withScans(const std::string& jpeg, int scans, std::optional<std::size_t> repeated = std::nullopt) {
    const auto starts = scanStarts(jpeg);
    const std::size_t index = repeated.value_or(starts.size() - 1);
    // The scan with the Huffman tables written for it just before, up to the next scan's tables or the end marker.
    const auto tablesBefore = [&](std::size_t scan, std::size_t after) {
        const std::size_t tables = jpeg.find("\xFF\xC4", after);
        return tables < starts[scan] ? tables : starts[scan];
    };
    const std::size_t begin = tablesBefore(index, index > 0 ? starts[index - 1] : 0);
    const std::size_t end = index + 1 < starts.size() ? tablesBefore(index + 1, starts[index]) : jpeg.size() - 2;
    const std::string scan = jpeg.substr(begin, end - begin);
    std::string more = jpeg.substr(0, jpeg.size() - 2);
    for (int i = scansOf(jpeg); i < scans; ++i) more += scan;
    return more + "\xFF\xD9";
}

// A PNG built chunk by chunk: one grey pixel whose image data carries `extra` zero bytes past its one row, after
// `metadata` chunks.
std::string pngChunk(std::string_view type, std::string_view data) {
    std::string chunk(4, '\0');
    putBigEndian32(chunk, 0, std::uint32_t(data.size()));
    chunk.append(type).append(data);
    chunk.resize(chunk.size() + 4);
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.data() + 4), uInt(4 + data.size()));
    putBigEndian32(chunk, chunk.size() - 4, std::uint32_t(crc));
    return chunk;
}
std::string deflated(const std::string& bytes) {
    uLongf size = compressBound(uLong(bytes.size()));
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                        uLong(bytes.size()), 9),
              Z_OK);
    out.resize(size);
    return out;
}
std::string onePixelPng(std::size_t extra, const std::vector<std::string>& metadata = {}) {
    std::string header(13, '\0');
    putBigEndian32(header, 0, 1);
    putBigEndian32(header, 4, 1);
    header[8] = 8; // 8-bit grey, not interlaced
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header);
    for (const auto& chunk : metadata) png += chunk;
    std::string rows = {0, char(0x80)}; // filter byte, the pixel
    rows.resize(rows.size() + extra);
    return png + pngChunk("IDAT", deflated(rows)) + pngChunk("IEND", "");
}
// A compressed text (zTXt or iTXt) or colour profile (iCCP) of `bytes` once inflated.
std::string compressedMetadata(std::string_view type, std::size_t bytes) {
    const std::string inflated(bytes, 'k');
    if (type == "iTXt") return pngChunk(type, std::string("XML:com.adobe.xmp\0\1\0\0\0", 22) + deflated(inflated));
    return pngChunk(type, std::string(type == "iCCP" ? "ICC profile" : "Comment") + std::string(2, '\0') +
                              deflated(inflated));
}

// Decoding costs what the picture's pixels need, whatever else its file holds: PNG image data that inflates far past
// its rows, and compressed PNG texts and colour profiles that together inflate past Bitmap::kMaxPngMetadataBytes are
// refused, each a small file; what encoders write decodes.
TEST(BitmapTest, DataThatMakesFarMoreWorkThanItsPixelsIsRefused) {
    const std::size_t metadataHalf = Bitmap::kMaxPngMetadataBytes / 2 + 1;
    struct Case {
        const char* name;
        std::string bytes;
        bool decodes;
    };
    const Case cases[] = {
        {"PNG", onePixelPng(0), true},
        {"PNG with stray bytes past its rows", onePixelPng(1000), true},
        {"PNG with 16 MiB past its rows", onePixelPng(16u << 20), false},
        {"PNG with a text and a profile of real sizes",
         onePixelPng(0, {compressedMetadata("zTXt", 10'000), compressedMetadata("iTXt", 40'000),
                         compressedMetadata("iCCP", 3'000)}),
         true},
        {"PNG with two texts past the bound together",
         onePixelPng(0, {compressedMetadata("zTXt", metadataHalf), compressedMetadata("zTXt", metadataHalf)}), false},
        {"PNG with an XMP text past the bound", onePixelPng(0, {compressedMetadata("iTXt", 2 * metadataHalf)}), false},
        {"PNG with a profile past the bound", onePixelPng(0, {compressedMetadata("iCCP", 2 * metadataHalf)}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(c.bytes.size(), 64u * 1024);
        EXPECT_EQ(Bitmap::decode(c.bytes).has_value(), c.decodes);
        EXPECT_EQ(Bitmap::decodeForDrawingLater(c.bytes).has_value() &&
                      Bitmap::decodeForDrawingLater(c.bytes)->pixelAt(0, 0) != 0,
                  c.decodes);
    }
    // The header check inflates no image data, but reads the texts and profiles before it.
    EXPECT_TRUE(Bitmap::hasPictureHeader(onePixelPng(16u << 20)));
    EXPECT_FALSE(Bitmap::hasPictureHeader(
        onePixelPng(0, {compressedMetadata("zTXt", metadataHalf), compressedMetadata("zTXt", metadataHalf)})));
}

// A PNG of `chunks` chunks in all: a 64 × 64 grey picture whose header is followed by unknown ancillary chunks and
// empty image data chunks, each a few bytes that libpng reads, checks and throws away.
std::string pngOfChunks(int chunks) {
    std::string header(13, '\0');
    putBigEndian32(header, 0, 64);
    putBigEndian32(header, 4, 64);
    header[8] = 8; // 8-bit grey, not interlaced
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header);
    const std::string unknown = pngChunk("prVt", ""), empty = pngChunk("IDAT", "");
    // The header, the image data and the end are three of them.
    for (int i = 0; i < (chunks - 3) / 2; ++i) png += unknown;
    for (int i = 0; i < (chunks - 3) - (chunks - 3) / 2; ++i) png += empty;
    return png + pngChunk("IDAT", deflated(std::string(64 * 65, '\0'))) + pngChunk("IEND", "");
}

// What a JPEG's scans and a PNG's chunks cost is weighed from the file before libjpeg or libpng spends anything on
// it. A JPEG whose scans together go over its blocks more than Bitmap::kMaxJpegPasses times (each grey scan over all
// of them, a colour picture's luma scans over two thirds), or that has more than Bitmap::kMaxJpegScans scans, and a
// PNG of more than Bitmap::kMaxPngChunks chunks are refused, whatever their size; what libjpeg's encoder writes, in
// colour (ten scans, 5⅓ passes) and in grey (six scans, six passes), decodes.
TEST(BitmapTest, ScansAndChunksAreWeighedBeforeAnyIsDecoded) {
    const std::string colour = progressiveJpeg(64);
    const std::string grey = progressiveGreyJpeg(64);
    ASSERT_EQ(scansOf(colour), 10);
    ASSERT_EQ(scansOf(grey), 6);
    // Luma sampled 4 × 4 and every scan of one component: a chroma scan goes over 4 of the 72 blocks.
    std::vector<jpeg_scan_info> ownScans;
    for (int component = 0; component < 3; ++component) ownScans.push_back({1, {component}, 0, 0, 0, 0});
    for (int component = 0; component < 3; ++component) ownScans.push_back({1, {component}, 1, 63, 0, 0});
    const std::string fineLuma = flatJpeg(JCS_RGB, 3, {128, 128, 128}, 64, false, 4, ownScans);
    ASSERT_EQ(scansOf(fineLuma), 6);
    struct Case {
        const char* name;
        std::string bytes;
        bool decodes;
    };
    const Case cases[] = {
        {"colour as libjpeg writes it", colour, true},
        {"grey as libjpeg writes it", grey, true},
        {"grey of the most passes", withScans(grey, Bitmap::kMaxJpegPasses), true},
        {"grey of one pass more", withScans(grey, Bitmap::kMaxJpegPasses + 1), false},
        // 512 blocks and ten more luma scans of 64 are twelve times the 96 blocks.
        {"colour of the most passes", withScans(colour, 20), true},
        {"colour of one luma scan more", withScans(colour, 21), false},
        {"chroma scans up to the most scans", withScans(fineLuma, Bitmap::kMaxJpegScans, 5), true},
        {"chroma scans of one scan more", withScans(fineLuma, Bitmap::kMaxJpegScans + 1, 5), false},
        {"PNG of the most chunks", pngOfChunks(Bitmap::kMaxPngChunks), true},
        {"PNG of one chunk more", pngOfChunks(Bitmap::kMaxPngChunks + 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Bitmap::decode(c.bytes).has_value(), c.decodes);
        EXPECT_EQ(Bitmap::decodeForDrawingLater(c.bytes).has_value() &&
                      Bitmap::decodeForDrawingLater(c.bytes)->pixelAt(0, 0) != 0,
                  c.decodes);
        EXPECT_EQ(Bitmap::hasPictureHeader(c.bytes), c.decodes);
    }

    // A 5 600 × 5 600 grey picture in 100 scans is a file of 130 KB, on which libjpeg would spend six seconds and 63
    // MB of coefficients; 800 000 empty chunks in a 64 × 64 PNG cost libpng half a second. Both are refused before
    // the decoder makes or reads anything of them.
    const std::string large = withScans(progressiveGreyJpeg(5600), 100);
    EXPECT_LT(large.size(), 200'000u);
    const std::string chunky = pngOfChunks(800'000);
    ASSERT_TRUE(resetPeakMemory());
    const long before = statusKilobytes("VmRSS");
    EXPECT_FALSE(Bitmap::decode(large).has_value());
    EXPECT_FALSE(Bitmap::decodeForDrawingLater(large).has_value());
    EXPECT_LT(statusKilobytes("VmHWM") - before, 16 * 1024) << "the coefficients were made";
    EXPECT_FALSE(Bitmap::decode(chunky).has_value());
    EXPECT_FALSE(Bitmap::decodeForDrawingLater(chunky).has_value());
}

TEST(BitmapTest, InvalidSizesGiveEmptyOrNothing) {
    for (auto [width, height] : {std::pair{0, 5}, {5, 0}, {-1, 5}, {10'000, 10'000}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const Bitmap bitmap = Bitmap::filled(width, height, 0xFF0000FF);
        EXPECT_TRUE(bitmap.isEmpty());
        EXPECT_FALSE(bitmap.encodePng().has_value());
        EXPECT_FALSE(bitmap.encodeJpeg(80).has_value());
        EXPECT_FALSE(Bitmap::fromRgba(width, height, {}).has_value());
    }
    EXPECT_FALSE(Bitmap::fromRgba(2, 2, std::vector<std::uint8_t>(15)).has_value());
    const auto wrapped = Bitmap::fromRgba(2, 1, {1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_TRUE(wrapped.has_value());
    EXPECT_EQ(wrapped->pixelAt(1, 0), 0x05060708u);
    EXPECT_EQ(wrapped->pixelAt(2, 0), 0u);
    EXPECT_EQ(wrapped->byteCount(), 8u);
}

} // namespace

namespace {

// A stand-in for the renderer's drawing form: a copy of the RGBA pixels, which restores them exactly.
int restores = 0;
Bitmap::DrawingForm copyForm(const Bitmap& bitmap) {
    return std::make_shared<const base::PixelBuffer>(bitmap.pixels());
}
bool restoreCopy(const Bitmap::DrawingForm& form, int, int, base::PixelBuffer& rgba) {
    ++restores;
    rgba = *std::static_pointer_cast<const base::PixelBuffer>(form);
    return true;
}
bool failToRestore(const Bitmap::DrawingForm&, int, int, base::PixelBuffer&) { return false; }

// A fillable stand-in: blue, green, red, alpha rows with a stride wider than a row; "finishing" keeps it as it is,
// and restoring turns it back to RGBA.
struct FillableForm {
    int width = 0;
    std::size_t stride = 0;
    std::vector<std::uint8_t> bytes;
    bool finished = false;
    bool opaque = false;
};
Bitmap::WritableForm allocateFillable(int width, int height) {
    auto form = std::make_shared<FillableForm>();
    form->width = width;
    form->stride = std::size_t(width) * 4 + 12;
    form->bytes.assign(form->stride * std::size_t(height), 0xEE);
    return {form, form->bytes.data(), form->stride};
}
Bitmap::DrawingForm finishFillable(Bitmap::DrawingForm form, bool opaque) {
    auto* fillable = static_cast<FillableForm*>(const_cast<void*>(form.get()));
    fillable->finished = true;
    fillable->opaque = opaque;
    return form;
}
Bitmap::DrawingForm prepareFillable(const Bitmap& bitmap) {
    Bitmap::WritableForm target = allocateFillable(bitmap.width(), bitmap.height());
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x) {
            const std::uint32_t rgba = bitmap.pixelAt(x, y);
            std::uint8_t* out = target.data + std::size_t(y) * target.stride + std::size_t(x) * 4;
            out[0] = std::uint8_t(rgba >> 8), out[1] = std::uint8_t(rgba >> 16), out[2] = std::uint8_t(rgba >> 24);
            out[3] = std::uint8_t(rgba);
        }
    return target.form;
}
bool restoreFillable(const Bitmap::DrawingForm& form, int width, int height, base::PixelBuffer& rgba) {
    ++restores;
    const auto& fillable = *static_cast<const FillableForm*>(form.get());
    rgba.resize(std::size_t(width) * std::size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* in = &fillable.bytes[std::size_t(y) * fillable.stride + std::size_t(x) * 4];
            std::uint8_t* out = &rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
            out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = in[3];
        }
    return true;
}

class BitmapDrawingFormTest : public ::testing::Test {
protected:
    void SetUp() override { restores = 0; }
    void TearDown() override { Bitmap::setDrawingSupport({}); }
};


// The same PNG with the data of its first chunk of `type` garbled and that chunk's CRC made right again: whole as a
// file, but not a picture.
std::string withChunkGarbled(std::string png, std::string_view type) {
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        std::uint32_t length = 0;
        for (int i = 0; i < 4; ++i) length = length << 8 | std::uint8_t(png[at + i]);
        if (png.compare(at + 4, 4, type) == 0) {
            for (std::size_t i = 0; i < length; ++i) png[at + 8 + i] = char(0xA5 ^ i);
            const auto crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), 4 + length);
            putBigEndian32(png, at + 8 + length, std::uint32_t(crc));
            return png;
        }
        at += 12 + length;
    }
    return png;
}

// A PNG decoded later is checked whole at once (every chunk, up to the end chunk): a damaged or truncated file is
// no picture, as decode() would find. One whose chunks are whole but whose pixels do not decode shows nothing, at
// the size it declared.
TEST(BitmapTest, DecodingLaterChecksEveryChunkFirst) {
    const std::string png = *gradient(32, 32).encodePng();
    std::string pngBadData = png;
    pngBadData[png.size() / 2] ^= 0x55;
    const std::pair<const char*, std::string> damaged[] = {
        {"PNG signature only", png.substr(0, 8)},
        {"PNG cut in half", png.substr(0, png.size() / 2)},
        {"PNG without its end chunk", png.substr(0, png.size() - 12)},
        {"PNG pixel data damaged", pngBadData},
        {"PNG 8000x7000", pngWithSize(8000, 7000)},
        {"PNG 0x4", pngWithSize(0, 4)},
        {"PNG chunk longer than the file", [&] {
             std::string cut = png;
             putBigEndian32(cut, 8, 0xFFFFFFF0u);
             return cut;
         }()},
        {"text", "definitely not a picture"},
        {"empty", ""},
    };
    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Bitmap::decodeForDrawingLater(bytes).has_value());
    }

    for (const std::string& undecodable : {withChunkGarbled(png, "IDAT"), pngWithSize(40, 30)}) {
        const auto later = Bitmap::decodeForDrawingLater(undecodable);
        ASSERT_TRUE(later.has_value());
        EXPECT_FALSE(later->isDecoded());
        const int width = later->width(), height = later->height();
        EXPECT_EQ(*later, Bitmap::filled(width, height, 0));
        EXPECT_TRUE(later->isDecoded());
    }
}

// A picture compressed in parts, each on a thread of its own, joins into one PNG that decodes to the same pixels
// as one compressed whole, for any split of its rows; parts that miss or repeat rows, or end the stream early, make
// no file.
TEST(BitmapTest, PngPartsMadeApartJoinIntoOnePicture) {
    const Bitmap picture = gradient(37, 29);
    auto rgba = [&](int y, std::uint8_t*) { return picture.pixels().data() + std::size_t(y) * 37 * 4; };
    auto rgb = [&](int y, std::uint8_t* scratch) {
        for (int x = 0; x < 37; ++x) {
            const std::uint32_t p = picture.pixelAt(x, y);
            scratch[x * 3] = std::uint8_t(p >> 24), scratch[x * 3 + 1] = std::uint8_t(p >> 16);
            scratch[x * 3 + 2] = std::uint8_t(p >> 8);
        }
        return static_cast<const std::uint8_t*>(scratch);
    };
    auto partsOf = [&](const std::vector<int>& rows, Bitmap::PngChannels channels) {
        std::vector<Bitmap::PngPart> parts(rows.size());
        std::vector<std::thread> threads;
        int first = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            threads.emplace_back([&, i, first] {
                const Bitmap::RowSource source = channels == Bitmap::PngChannels::Rgba ? Bitmap::RowSource(rgba)
                                                                                         : Bitmap::RowSource(rgb);
                parts[i] = *Bitmap::deflatePngRows(37, first, rows[i], source, channels, i + 1 == rows.size());
            });
            first += rows[i];
        }
        for (auto& thread : threads) thread.join();
        return parts;
    };
    for (const auto& split : {std::vector<int>{29}, {10, 10, 9}, {1, 27, 1}, {28, 1}}) {
        for (const auto channels : {Bitmap::PngChannels::Rgba, Bitmap::PngChannels::Rgb}) {
            const auto png = Bitmap::pngFromParts(37, 29, channels, partsOf(split, channels));
            ASSERT_TRUE(png);
            const auto back = Bitmap::decode(*png);
            ASSERT_TRUE(back);
            const auto whole = Bitmap::decode(*Bitmap::encodePngRows(
                37, 29, channels == Bitmap::PngChannels::Rgba ? Bitmap::RowSource(rgba) : Bitmap::RowSource(rgb),
                Bitmap::PngCompression::Fast, channels));
            EXPECT_EQ(*back, *whole) << split.size() << " parts";
        }
    }
    auto parts = partsOf({10, 10, 9}, Bitmap::PngChannels::Rgb);
    const auto rgbPng = [&](std::vector<Bitmap::PngPart> given) {
        return Bitmap::pngFromParts(37, 29, Bitmap::PngChannels::Rgb, given);
    };
    EXPECT_FALSE(rgbPng({parts[0], parts[1]})) << "rows missing";
    EXPECT_FALSE(rgbPng({parts[0], parts[1], parts[1], parts[2]})) << "rows twice";
    EXPECT_FALSE(rgbPng({parts[0], parts[2], parts[1]})) << "the stream ends before the last part";
    EXPECT_FALSE(rgbPng({})) << "no parts";
    EXPECT_FALSE(Bitmap::pngFromParts(37, 29, Bitmap::PngChannels::Rgba, parts)) << "three bytes a pixel, not four";
    EXPECT_FALSE(Bitmap::deflatePngRows(0, 0, 1, rgb, Bitmap::PngChannels::Rgb, true));
    EXPECT_FALSE(Bitmap::deflatePngRows(37, 0, 0, rgb, Bitmap::PngChannels::Rgb, true));
}

// A 2 × 1 PNG of a PNG colour type (0 grey, 2 colour, 3 palette, 4 grey and alpha, 6 colour and alpha), with
// `beforeData` chunks (whole, with their CRCs) between its header and its pixel data.
std::string pngOfColourType(std::uint8_t colourType,
                            const std::vector<std::pair<std::string, std::string>>& beforeData = {}) {
    auto chunk = [](const std::string& type, const std::string& data) {
        std::string out(4, '\0');
        putBigEndian32(out, 0, std::uint32_t(data.size()));
        out += type + data;
        const auto crc = crc32(0, reinterpret_cast<const Bytef*>(out.data() + 4), uInt(4 + data.size()));
        out.append(4, '\0');
        putBigEndian32(out, out.size() - 4, std::uint32_t(crc));
        return out;
    };
    const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    std::string header(13, '\0');
    putBigEndian32(header, 0, 2);
    putBigEndian32(header, 4, 1);
    header[8] = 8;
    header[9] = char(colourType);
    std::string row(1 + 2 * channels, char(0x80)); // the filter byte, then two pixels
    row[0] = 0;
    std::string packed(compressBound(uLong(row.size())), '\0');
    uLongf packedSize = uLongf(packed.size());
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(row.data()),
             uLong(row.size()));
    packed.resize(packedSize);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    png += chunk("IHDR", header);
    if (colourType == 3) png += chunk("PLTE", std::string(3 * 0x81, char(0x40)));
    for (const auto& [type, data] : beforeData) png += chunk(type, data);
    return png + chunk("IDAT", packed) + chunk("IEND", "");
}

// Opacity is read from a PNG's chunks before its pixels: grey or colour without alpha and without a transparent
// colour key is opaque; anything else, or anything cut short before the pixel data, is not known to be.
TEST(BitmapTest, PngOpacityIsReadFromItsChunks) {
    const std::string rgb = pngOfColourType(2);
    const std::pair<const char*, std::pair<std::string, bool>> cases[] = {
        {"colour", {rgb, true}},
        {"grey", {pngOfColourType(0), true}},
        {"colour with a text chunk", {pngOfColourType(2, {{"tEXt", std::string("Title\0x", 7)}}), true}},
        {"colour and alpha", {pngOfColourType(6), false}},
        {"grey and alpha", {pngOfColourType(4), false}},
        {"palette", {pngOfColourType(3), false}},
        {"colour with a colour key", {pngOfColourType(2, {{"tRNS", std::string(6, '\0')}}), false}},
        {"grey with a colour key", {pngOfColourType(0, {{"tRNS", std::string(2, '\0')}}), false}},
        {"header only", {rgb.substr(0, 8 + 25), false}},
        {"cut inside the header", {rgb.substr(0, 20), false}},
        {"made with alpha", {*Bitmap::filled(4, 4, 0x102030FF).encodePng(), false}},
        {"JPEG", {*Bitmap::filled(4, 4, 0x102030FF).encodeJpeg(90), false}},
        {"empty", {"", false}},
    };
    for (const auto& [name, c] : cases) {
        EXPECT_EQ(Bitmap::pngDeclaresOpaque(c.first), c.second) << name;
    }
    // A picture decoded later carries it, and decodes to the same pixels as ever.
    for (std::uint8_t colourType : {0, 2, 6}) {
        const std::string png = pngOfColourType(colourType);
        const auto later = Bitmap::decodeForDrawingLater(png);
        ASSERT_TRUE(later.has_value());
        EXPECT_EQ(later->declaresOpaque(), colourType != 6);
        EXPECT_EQ(*later, *Bitmap::decode(png));
    }
    EXPECT_FALSE(Bitmap::filled(2, 2, 0x000000FF).declaresOpaque()) << "decoded already";
}

TEST(BitmapTest, HeaderCheckAcceptsWhatDecodesAndNothingElse) {
    const std::string png = *gradient(32, 32).encodePng();
    const std::string jpeg = *quadrants(64).encodeJpeg(90);
    std::string pngBadCrc = png;
    pngBadCrc[30] ^= 0x55;
    const std::pair<std::string, bool> cases[] = {
        {png, true},
        {jpeg, true},
        {png.substr(0, png.size() / 2), true}, // only the header is read
        {pngWithSize(2000, 2000), true},
        {jpegWithSize(8000, 7000), true}, // decoded at a quarter of its size
        {"", false},
        {"definitely not a picture", false},
        {"GIF89a\x01\x00\x01\x00\x00\x00\x00;", false},
        {png.substr(0, 8), false},
        {pngBadCrc, false},
        {pngWithSize(8000, 7000), false},
        {pngWithSize(0, 4), false},
        {jpeg.substr(0, 3), false},
        {jpegWithSize(65535, 65535), false},
        {jpegWithSize(0, 8), false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Bitmap::hasPictureHeader(cases[i].first), cases[i].second) << "case " << i;
    }
}

// An opaque picture made ready to draw keeps its pixels once, in the drawing form, and gives the same RGBA back when
// asked; a picture with any transparency keeps both; without a registered support nothing changes.
TEST_F(BitmapDrawingFormTest, OpaquePicturesKeepOnlyTheirDrawingFormAndRestoreTheSamePixels) {
    Bitmap opaque = gradient(16, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) opaque.setPixel(x, y, opaque.pixelAt(x, y) | 0xFF);
    const Bitmap original = opaque;

    opaque.prepareForDrawing();
    EXPECT_FALSE(opaque.drawingForm()) << "no support registered";
    EXPECT_TRUE(opaque.holdsRgbaPixels());

    Bitmap::setDrawingSupport({copyForm, restoreCopy});
    opaque.prepareForDrawing();
    ASSERT_TRUE(opaque.drawingForm());
    EXPECT_FALSE(opaque.holdsRgbaPixels());
    EXPECT_EQ(opaque.byteCount(), 16u * 8u * 4u);
    const Bitmap copy = opaque;
    EXPECT_EQ(opaque.pixelAt(3, 5), original.pixelAt(3, 5));
    EXPECT_EQ(opaque, original);
    EXPECT_EQ(copy, original);
    EXPECT_EQ(Bitmap::decode(*copy.encodePng()), original);
    EXPECT_EQ(restores, 1) << "copies share the pixels made again";

    // Changing a pixel gives the bitmap its own pixels and drops the form; the copy is untouched.
    opaque.setPixel(0, 0, 0x11223344);
    EXPECT_FALSE(opaque.drawingForm());
    EXPECT_EQ(opaque.pixelAt(0, 0), 0x11223344u);
    EXPECT_EQ(copy.pixelAt(0, 0), original.pixelAt(0, 0));

    Bitmap translucent = gradient(16, 8); // alpha 255 - x
    translucent.prepareForDrawing();
    EXPECT_TRUE(translucent.drawingForm());
    EXPECT_TRUE(translucent.holdsRgbaPixels());
    EXPECT_EQ(translucent, gradient(16, 8));
}

TEST_F(BitmapDrawingFormTest, PixelsThatCannotBeMadeAgainReadAsClearNotAsAShortBuffer) {
    Bitmap::setDrawingSupport({copyForm, failToRestore});
    const Bitmap picture = [] {
        Bitmap bitmap = Bitmap::filled(5, 3, 0x336699FF);
        bitmap.prepareForDrawing();
        return bitmap;
    }();
    ASSERT_FALSE(picture.holdsRgbaPixels());
    EXPECT_EQ(picture.pixels().size(), 5u * 3u * 4u);
    EXPECT_EQ(picture.pixelAt(4, 2), 0u);
}

// Decoding for drawing gives the pictures decode() gives; an opaque PNG lands in its form only, a translucent one
// keeps its RGBA too; what is not PNG, or not decodable, goes the usual way.
TEST_F(BitmapDrawingFormTest, PngsDecodeStraightIntoTheirDrawingForm) {
    Bitmap opaqueSource = gradient(13, 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x) opaqueSource.setPixel(x, y, opaqueSource.pixelAt(x, y) | 0xFF);
    const std::string opaquePng = *opaqueSource.encodePng();
    const std::string translucentPng = *gradient(13, 7).encodePng();
    const std::string jpeg = *quadrants(16).encodeJpeg(90);

    // Without a support it is decode().
    EXPECT_EQ(Bitmap::decodeForDrawing(opaquePng), Bitmap::decode(opaquePng));

    Bitmap::setDrawingSupport({prepareFillable, restoreFillable, allocateFillable, finishFillable});
    const auto opaque = Bitmap::decodeForDrawing(opaquePng);
    ASSERT_TRUE(opaque);
    ASSERT_TRUE(opaque->drawingForm());
    const auto& filled = *std::static_pointer_cast<const FillableForm>(opaque->drawingForm());
    EXPECT_TRUE(filled.finished && filled.opaque);
    EXPECT_FALSE(opaque->holdsRgbaPixels());
    EXPECT_EQ(restores, 0);
    EXPECT_EQ(*opaque, opaqueSource);
    EXPECT_EQ(filled.bytes[filled.stride - 1], 0xEE) << "the padding after a row is left alone";

    const auto translucent = Bitmap::decodeForDrawing(translucentPng);
    ASSERT_TRUE(translucent);
    EXPECT_TRUE(translucent->holdsRgbaPixels());
    EXPECT_FALSE(std::static_pointer_cast<const FillableForm>(translucent->drawingForm())->opaque);
    EXPECT_EQ(*translucent, gradient(13, 7));

    const auto fromJpeg = Bitmap::decodeForDrawing(jpeg);
    ASSERT_TRUE(fromJpeg);
    EXPECT_EQ(*fromJpeg, *Bitmap::decode(jpeg));
    for (const std::string& bad : {opaquePng.substr(0, opaquePng.size() / 2), pngWithSize(8000, 7000),
                                   std::string("not a picture")}) {
        EXPECT_FALSE(Bitmap::decodeForDrawing(bad));
    }
}

// A PNG of every kind libpng writes: colour type, bit depth, Adam7 interlacing, a transparent colour (or palette
// alphas) and a gamma; the pixels are a fixed pseudo-random pattern.
std::string pngOfKind(int colourType, int depth, bool interlaced, bool transparent, int gamma) {
    constexpr int kWidth = 13, kHeight = 11;
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), length);
        },
        nullptr);
    png_set_IHDR(png, info, kWidth, kHeight, depth, colourType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::uint32_t seed = 12345;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16 & 0xFF; };
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        std::vector<png_color> palette(std::size_t(1) << depth);
        for (auto& c : palette) c = {png_byte(next()), png_byte(next()), png_byte(next())};
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
        if (transparent) {
            std::vector<png_byte> alphas(palette.size() / 2 + 1);
            for (auto& a : alphas) a = png_byte(next());
            png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
        }
    } else if (transparent) {
        png_color_16 key{};
        key.gray = 0;
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    if (gamma) png_set_gAMA_fixed(png, info, gamma);
    png_write_info(png, info);
    const int channels = colourType == PNG_COLOR_TYPE_RGB         ? 3
                         : colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                         : colourType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                                                                   : 1;
    std::vector<std::vector<png_byte>> rows(kHeight, std::vector<png_byte>((kWidth * channels * depth + 7) / 8));
    for (auto& row : rows)
        for (auto& byte : row) byte = png_byte(next() % 4 == 0 ? 0 : next());
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Decoding for drawing reads PNGs of every kind into the pixels decode() gives: palettes, low bit depths, grey,
// transparent colours, interlacing, 16-bit data and gammas other than sRGB's.
TEST_F(BitmapDrawingFormTest, PngsOfEveryKindDecodeForDrawingAsDecodeDoes) {
    Bitmap::setDrawingSupport({prepareFillable, restoreFillable, allocateFillable, finishFillable});
    struct Kind {
        int colourType, depth;
    };
    const Kind kinds[] = {{PNG_COLOR_TYPE_PALETTE, 1}, {PNG_COLOR_TYPE_PALETTE, 4}, {PNG_COLOR_TYPE_PALETTE, 8},
                          {PNG_COLOR_TYPE_GRAY, 1},    {PNG_COLOR_TYPE_GRAY, 2},    {PNG_COLOR_TYPE_GRAY, 8},
                          {PNG_COLOR_TYPE_GRAY, 16},   {PNG_COLOR_TYPE_GRAY_ALPHA, 8}, {PNG_COLOR_TYPE_RGB, 8},
                          {PNG_COLOR_TYPE_RGB, 16},    {PNG_COLOR_TYPE_RGB_ALPHA, 8}, {PNG_COLOR_TYPE_RGB_ALPHA, 16}};
    int decoded = 0;
    for (const auto& kind : kinds) {
        for (bool interlaced : {false, true}) {
            for (bool transparent : {false, true}) {
                if (transparent && (kind.colourType & PNG_COLOR_MASK_ALPHA)) continue;
                for (int gamma : {0, 45455, 100000}) {
                    SCOPED_TRACE(::testing::Message() << "colour type " << kind.colourType << ", depth " << kind.depth
                                                      << (interlaced ? ", interlaced" : "")
                                                      << (transparent ? ", transparent" : "") << ", gamma " << gamma);
                    const std::string png = pngOfKind(kind.colourType, kind.depth, interlaced, transparent, gamma);
                    const auto expected = Bitmap::decode(png);
                    ASSERT_TRUE(expected);
                    const auto forDrawing = Bitmap::decodeForDrawing(png);
                    ASSERT_TRUE(forDrawing);
                    EXPECT_EQ(*forDrawing, *expected);
                    ++decoded;
                }
            }
        }
    }
    EXPECT_GT(decoded, 100);
}

// A PNG decoded later has its size at once and its pixels when first asked for, decoded once for every copy and
// ready to draw as decodeForDrawing() makes it; a JPEG is decoded at once.
TEST_F(BitmapDrawingFormTest, PngsDecodedLaterAreDecodedOnceWhenFirstNeeded) {
    Bitmap opaqueSource = gradient(13, 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x) opaqueSource.setPixel(x, y, opaqueSource.pixelAt(x, y) | 0xFF);
    const std::string opaquePng = *opaqueSource.encodePng();
    Bitmap::setDrawingSupport({prepareFillable, restoreFillable, allocateFillable, finishFillable});

    const auto later = Bitmap::decodeForDrawingLater(opaquePng);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->width(), 13);
    EXPECT_EQ(later->height(), 7);
    EXPECT_FALSE(later->isDecoded());
    EXPECT_FALSE(later->holdsRgbaPixels());
    const Bitmap copy = *later;
    ASSERT_TRUE(copy.drawingForm()) << "asking for the drawing form decodes";
    EXPECT_TRUE(later->isDecoded()) << "copies share the decoding";
    EXPECT_EQ(later->drawingForm(), copy.drawingForm());
    EXPECT_TRUE(std::static_pointer_cast<const FillableForm>(copy.drawingForm())->opaque);
    EXPECT_EQ(*later, opaqueSource);

    // Asked for from several threads at once, one decoding serves them all.
    const auto shared = Bitmap::decodeForDrawingLater(*gradient(40, 30).encodePng());
    ASSERT_TRUE(shared);
    std::vector<std::thread> readers;
    std::vector<const void*> forms(4);
    for (std::size_t i = 0; i < forms.size(); ++i) {
        readers.emplace_back([&, i] {
            shared->decodeNow();
            forms[i] = shared->drawingForm().get();
        });
    }
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(std::count(forms.begin(), forms.end(), forms[0]), 4);
    EXPECT_EQ(*shared, gradient(40, 30));

    // A changed pixel changes only the copy it is set on.
    Bitmap changed = *Bitmap::decodeForDrawingLater(opaquePng);
    const Bitmap untouched = changed;
    changed.setPixel(0, 0, 0x123456FF);
    EXPECT_EQ(changed.pixelAt(0, 0), 0x123456FFu);
    EXPECT_EQ(untouched.pixelAt(0, 0), opaqueSource.pixelAt(0, 0));

    const std::string jpeg = *quadrants(16).encodeJpeg(90);
    const auto fromJpeg = Bitmap::decodeForDrawingLater(jpeg);
    ASSERT_TRUE(fromJpeg);
    EXPECT_TRUE(fromJpeg->isDecoded());
    EXPECT_EQ(*fromJpeg, *Bitmap::decode(jpeg));
}

} // namespace
