#pragma once

// A real picture of an exact size in bytes, for tests of the bounds that files and downloads are held to.

#include <cstddef>
#include <string>

#include <zlib.h>

namespace testing {

// `png` (a whole PNG file) made exactly `size` bytes long by a private ancillary chunk before its end chunk, which
// decoders pass over: the same picture, however large. `size` is at least the PNG's own size plus 12.
inline std::string paddedPng(std::string png, std::size_t size) {
    const auto bigEndian = [](std::string& out, std::size_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
    };
    const std::size_t endChunk = png.size() - 12;
    const std::size_t padding = size - png.size() - 12;
    const std::string typed = "kvRp" + std::string(padding, 'x');
    std::string chunk;
    bigEndian(chunk, padding);
    chunk += typed;
    bigEndian(chunk, crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())));
    png.insert(endChunk, chunk);
    return png;
}

} // namespace testing
