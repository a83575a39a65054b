/*
 * Builds PNG bytes for the web tests: a one-colour picture goes through the bitmap encoder, while
 * a file with freely chosen dimensions is put together by hand, chunk by chunk.
 */
#include "tests/platform/web/WebTestSupport.h"

#include "platform/base/Bitmap.h"

namespace webtest {

std::string solidPng(int width, int height, std::uint32_t rgba) {
    // A failed encode yields an empty string instead of an error.
    return base::Bitmap::filled(width, height, rgba).encodePng().value_or("");
}

namespace {

std::uint32_t crc32Of(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void appendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void appendChunk(std::string& out, std::string_view type, std::string_view data) {
    // The length counts the data alone but the checksum covers type and data, so an empty IEND
    // still takes 4 + 4 + 4 = 12 bytes.
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    std::string typed(type);
    typed += data;
    out += typed;
    appendBigEndian(out, crc32Of(typed));
}

} // namespace

std::string pngDeclaring(std::uint32_t width, std::uint32_t height) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    appendBigEndian(header, width);
    appendBigEndian(header, height);
    // The explicit count keeps the zero bytes, at which a plain C string would end.
    header += std::string("\x08\x06\x00\x00\x00", 5); // 8-bit RGBA, no interlace
    appendChunk(png, "IHDR", header);
    // An empty zlib stream: the picture's pixels are never there.
    appendChunk(png, "IDAT", std::string("\x78\x01\x01\x00\x00\xff\xff\x00\x00\x00\x01", 11));
    appendChunk(png, "IEND", "");
    return png;
}

} // namespace webtest
