// Arbitrary bytes through the demo shop's reader of chunked request bodies, fed in slices and into output space that
// the input chooses: never a crash, the same body whatever the slices, the body a plain reading of the framing gives,
// and no more framing than its bound. The first two bytes choose the slices; the rest is what the client sent.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/testing/ChunkedBodyDecoder.h"

namespace {

constexpr std::size_t kLineBytes = 64;
constexpr std::size_t kFramingBytes = 256;

void chunkedRequire(bool condition) {
    if (!condition) std::abort();
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct Reading {
    std::string data;
    std::size_t used = 0; // bytes of the input the reader took
    bool finished = false;
    bool failed = false;
};

// Feeds `sent` in slices of 1 to `slice` bytes, with output space of 1 to `room` bytes per call.
Reading readInSlices(std::string_view sent, std::size_t slice, std::size_t room) {
    testing::ChunkedBodyDecoder decoder(kLineBytes, kFramingBytes);
    Reading reading;
    std::string space(room, '\0');
    std::size_t offered = 0;
    while (offered < sent.size() && !decoder.finished() && !decoder.failed()) {
        std::string_view part = sent.substr(offered, slice);
        const std::size_t before = part.size();
        // A call may stop when its output space is full: the rest of the slice is offered again.
        const std::size_t written = decoder.decode(part, space.data(), space.size());
        chunkedRequire(written <= space.size());
        reading.data.append(space.data(), written);
        const std::size_t taken = before - part.size();
        chunkedRequire(taken >= written);
        if (taken == 0 && written == 0) break; // nothing moves: the reader is waiting for output space it has
        offered += taken;
    }
    reading.used = offered;
    reading.finished = decoder.finished();
    reading.failed = decoder.failed();
    chunkedRequire(!(reading.finished && reading.failed));
    chunkedRequire(decoder.dataBytes() == reading.data.size());
    return reading;
}

// The body a plain reading of a well-framed chunked text gives: sizes in hexadecimal up to the line's end (whatever
// extension follows), each chunk's data then CR LF, the last chunk of size 0, trailer lines, an empty line.
std::optional<std::string> plainReading(std::string_view text) {
    std::string data;
    std::size_t at = 0;
    const auto lineEnd = [&](std::size_t from) { return text.find("\r\n", from); };
    for (;;) {
        const std::size_t end = lineEnd(at);
        if (end == std::string_view::npos) return std::nullopt;
        std::uint64_t size = 0;
        std::size_t digits = 0;
        while (at + digits < end && hexValue(text[at + digits]) >= 0) {
            size = size * 16 + static_cast<std::uint64_t>(hexValue(text[at + digits]));
            ++digits;
        }
        if (digits == 0) return std::nullopt;
        at = end + 2;
        if (size == 0) break;
        if (size > text.size() - at) return std::nullopt;
        data.append(text.substr(at, size));
        at += size;
        if (text.substr(at, 2) != "\r\n") return std::nullopt;
        at += 2;
    }
    // Trailer lines up to the empty one.
    for (;;) {
        const std::size_t end = lineEnd(at);
        if (end == std::string_view::npos) return std::nullopt;
        if (end == at) return at + 2 == text.size() ? std::optional(data) : std::nullopt;
        at = end + 2;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t slice = 1 + bytes[0] % 64;
    const std::size_t room = 1 + bytes[1] % 64;
    const std::string_view sent(reinterpret_cast<const char*>(bytes) + 2, size - 2);

    const Reading whole = readInSlices(sent, sent.size() + 1, sent.size() + 1);
    const Reading sliced = readInSlices(sent, slice, room);
    // Where a body ends, and what it holds, never depends on how its bytes arrived.
    chunkedRequire(whole.finished == sliced.finished);
    chunkedRequire(whole.failed == sliced.failed);
    chunkedRequire(whole.data == sliced.data);
    if (whole.finished) chunkedRequire(whole.used == sliced.used);

    if (whole.finished) {
        // What the reader took is a whole chunked body that reads plainly to the same data, and nothing after it.
        const auto plain = plainReading(sent.substr(0, whole.used));
        chunkedRequire(plain.has_value() && *plain == whole.data);
        // The framing it took stays within its bound.
        chunkedRequire(whole.used - whole.data.size() <= kFramingBytes + whole.data.size() / 8);
    }
    return 0;
}
