// The chunked body reader: the data of a well-formed body however its bytes arrive, and every framing that HTTP/1.1
// does not allow, or that would cost more than the data it carries, refused at the byte where it breaks the rule.
// The limits are those the shop runs with (ConnectionLimits' defaults).

#include "platform/testing/ChunkedBodyDecoder.h"
#include "platform/testing/ConnectionLimits.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

using testing::ChunkedBodyDecoder;
using testing::ConnectionLimits;

ChunkedBodyDecoder shopDecoder() {
    const ConnectionLimits limits;
    return ChunkedBodyDecoder(limits.chunkLineBytes, limits.chunkFramingBytes);
}

struct Decoded {
    std::string data;
    bool finished = false;
    bool failed = false;
    std::size_t used = 0; // bytes of the input taken
};

// Feeds `input` in slices of `slice` bytes, with room for `room` bytes of data at a time.
Decoded decode(std::string_view input, std::size_t slice, std::size_t room) {
    ChunkedBodyDecoder decoder = shopDecoder();
    Decoded result;
    std::string output(room, '\0');
    std::size_t offset = 0;
    while (offset < input.size() && !decoder.finished() && !decoder.failed()) {
        std::string_view next = input.substr(offset, slice);
        const std::size_t length = next.size();
        // All of a slice is taken unless the body ends or breaks in it, or the room runs out first.
        while (!next.empty() && !decoder.finished() && !decoder.failed()) {
            const std::size_t written = decoder.decode(next, output.data(), room);
            result.data.append(output.data(), written);
        }
        offset += length - next.size();
    }
    result.finished = decoder.finished();
    result.failed = decoder.failed();
    result.used = offset;
    return result;
}

TEST(ChunkedBodyDecoderTest, ReadsTheDataOfAWellFormedBodyHoweverItArrives) {
    struct Case {
        const char* name;
        std::string body;
        std::string data;
    };
    const Case cases[] = {
        {"one chunk", "5\r\nhello\r\n0\r\n\r\n", "hello"},
        {"several chunks", "3\r\nabc\r\n1\r\nd\r\n2\r\nef\r\n0\r\n\r\n", "abcdef"},
        {"upper and lower case digits", "A\r\n0123456789\r\nb\r\nabcdefghijk\r\n0\r\n\r\n", "0123456789abcdefghijk"},
        {"leading zeros", "0005\r\nhello\r\n000\r\n\r\n", "hello"},
        {"extensions", "5;name=value\r\nhello\r\n2 ; a=\"x;y\" ;b\r\nhi\r\n0;last\r\n\r\n", "hellohi"},
        {"trailers", "5\r\nhello\r\n0\r\nX-Checksum: 1234\r\nX-More: yes\r\n\r\n", "hello"},
        // Each within a line's bound, together past it: the bound is a line's.
        {"trailers longer together than a line",
         "5\r\nhello\r\n0\r\nX-One: " + std::string(600, 'a') + "\r\nX-Two: " + std::string(600, 'b') + "\r\n\r\n",
         "hello"},
        {"no data", "0\r\n\r\n", ""},
        {"data that looks like framing", "7\r\n0\r\n\r\n\r\n\r\n0\r\n\r\n", "0\r\n\r\n\r\n"},
    };
    for (const auto& c : cases) {
        // Whole, a byte at a time, and with room for one byte of data at a time.
        for (const auto& [slice, room] : {std::pair<std::size_t, std::size_t>{4096, 4096}, {1, 4096}, {4096, 1}}) {
            SCOPED_TRACE(std::string(c.name) + ", slices of " + std::to_string(slice) + ", room " +
                         std::to_string(room));
            // What follows the body is the connection's next request: it is left where it is.
            const std::string next = "GET /api/next HTTP/1.1\r\n\r\n";
            const Decoded decoded = decode(c.body + next, slice, room);
            EXPECT_TRUE(decoded.finished);
            EXPECT_FALSE(decoded.failed);
            EXPECT_EQ(decoded.data, c.data);
            EXPECT_EQ(decoded.used, c.body.size());
        }
    }
}

TEST(ChunkedBodyDecoderTest, RefusesFramingHttpDoesNotAllowWhereItBreaksTheRule) {
    const ConnectionLimits limits;
    struct Case {
        const char* name;
        std::string body;
        std::size_t brokenAt; // the byte (counted from 1) at which the body is known to be broken
    };
    const std::string longExtension = "5;" + std::string(limits.chunkLineBytes, 'e') + "\r\nhello\r\n0\r\n\r\n";
    const std::string longTrailer = "0\r\nX: " + std::string(limits.chunkLineBytes, 't') + "\r\n\r\n";
    const Case cases[] = {
        {"no size", ";x\r\nhello\r\n0\r\n\r\n", 1},
        {"a space before the size", " 5\r\nhello\r\n0\r\n\r\n", 1},
        {"a sign", "+5\r\nhello\r\n0\r\n\r\n", 1},
        {"a negative size", "-1\r\nhello\r\n0\r\n\r\n", 1},
        {"a 0x prefix", "0x5\r\nhello\r\n0\r\n\r\n", 2},
        {"a size line ending in LF only", "5\nhello\r\n0\r\n\r\n", 2},
        {"a CR without its LF", "5\rhello\r\n0\r\n\r\n", 3},
        {"an LF inside an extension", "5;a\nb\r\nhello\r\n0\r\n\r\n", 4},
        {"a NUL inside an extension", std::string("5;a") + '\0' + "b\r\nhello\r\n0\r\n\r\n", 4},
        {"data longer than its size", "5\r\nhelloXY\r\n0\r\n\r\n", 9},
        {"data followed by LF only", "5\r\nhello\n0\r\n\r\n", 9},
        {"a size past 64 bits", "1" + std::string(16, '0') + "\r\n", 17},
        {"a size line past its bound", std::string(limits.chunkLineBytes + 10, '0') + "5\r\nhello\r\n0\r\n\r\n",
         limits.chunkLineBytes + 1},
        {"an extension past the line's bound", longExtension, limits.chunkLineBytes + 1},
        {"a trailer past the line's bound", longTrailer, 3 + limits.chunkLineBytes + 1},
        {"a trailer ending in LF only", "0\r\nX: 1\n\r\n", 8},
        {"a body ending in LF only", "0\r\n\n", 4},
    };
    for (const auto& c : cases) {
        for (const std::size_t slice : {std::size_t{4096}, std::size_t{1}}) {
            SCOPED_TRACE(std::string(c.name) + ", slices of " + std::to_string(slice));
            const Decoded decoded = decode(c.body, slice, 4096);
            EXPECT_TRUE(decoded.failed);
            EXPECT_FALSE(decoded.finished);
            EXPECT_EQ(decoded.used, c.brokenAt) << "no byte past the fault is read";
        }
    }
}

// Framing that costs many times the data it carries (tiny chunks, long extensions on every chunk, endless trailers)
// is refused once it passes what the rule allows: the bound plus an eighth of the data so far. A body in chunks of a
// sensible size is far inside it.
TEST(ChunkedBodyDecoderTest, FramingNeverCostsMuchMoreThanTheDataItCarries) {
    const ConnectionLimits limits;
    const auto repeated = [](const std::string& unit, std::size_t times) {
        std::string text;
        text.reserve(unit.size() * times);
        for (std::size_t i = 0; i < times; ++i) text += unit;
        return text;
    };
    struct Case {
        const char* name;
        std::string unit;          // repeated
        std::size_t framingPerUnit;
        std::size_t dataPerUnit;
    };
    const std::string extension = ";" + std::string(limits.chunkLineBytes - 8, 'e');
    const Case cases[] = {
        {"one-byte chunks", "1\r\nx\r\n", 5, 1},
        {"a long extension on every chunk", "1" + extension + "\r\nx\r\n", 5 + extension.size(), 1},
        {"trailer after trailer", "X: " + std::string(100, 't') + "\r\n", 105, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Enough units to pass the bound four times over.
        const std::size_t units = 4 * limits.chunkFramingBytes / c.framingPerUnit;
        const std::string body = std::string(c.dataPerUnit == 0 ? "0\r\n" : "") + repeated(c.unit, units);
        const Decoded decoded = decode(body, 4096, 4096);
        EXPECT_TRUE(decoded.failed);
        // framing <= bound + data / 8, with framing = units * framingPerUnit and data = units * dataPerUnit.
        const double unitsAllowed = static_cast<double>(limits.chunkFramingBytes) /
                                    (static_cast<double>(c.framingPerUnit) - static_cast<double>(c.dataPerUnit) / 8);
        EXPECT_LE(decoded.used, static_cast<std::size_t>((unitsAllowed + 2) * static_cast<double>(c.unit.size())))
            << "read " << decoded.used << " of " << body.size();
    }

    // Two megabytes in chunks of 4 KiB, and of 64 bytes, pass.
    for (const std::size_t chunk : {std::size_t{4096}, std::size_t{64}}) {
        SCOPED_TRACE("chunks of " + std::to_string(chunk));
        char size[16];
        const int digits = std::snprintf(size, sizeof size, "%zx", chunk);
        const std::string unit =
            std::string(size, static_cast<std::size_t>(digits)) + "\r\n" + std::string(chunk, 'd') + "\r\n";
        const std::size_t units = 2 * 1024 * 1024 / chunk;
        const Decoded decoded = decode(repeated(unit, units) + "0\r\n\r\n", 65536, 65536);
        EXPECT_TRUE(decoded.finished);
        EXPECT_EQ(decoded.data.size(), units * chunk);
    }
}

} // namespace
