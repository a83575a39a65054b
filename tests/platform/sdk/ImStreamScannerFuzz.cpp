// Arbitrary bytes through the reader that bounds the chat service's stream: never a crash; the same answer whatever
// slices the bytes come in; never more bytes a piece than its bound; and the stream's first element ends where expat,
// the XML parser the XMPP library builds stanzas with, ends it (unless the reader refused the stream before), so that
// no quote, comment or CDATA section can hide a stanza's end or start from it. And the relay's first reading with that
// parser (StreamParseCheck): never a crash, and, its bounds out of reach, the same answer whatever the slices. The
// first byte chooses the slices; the rest is what the service sent after its stream header.

#include <expat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/sdk/im/StreamParseCheck.h"
#include "platform/sdk/im/StreamScanner.h"

namespace {

using sdk::im::StreamParseCheck;
using sdk::im::StreamScanner;

constexpr std::string_view kHeader =
    "<stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams'>";

void scannerRequire(bool condition) {
    if (!condition) std::abort();
}

struct Reading {
    StreamScanner::Verdict verdict = StreamScanner::Verdict::Open;
    std::uint64_t elements = 0;
    std::size_t taken = 0;
    std::size_t firstElementEnd = 0; // bytes of the stream up to the first element's end; 0 for none
};

Reading read(std::string_view stream, std::size_t slice, StreamScanner::Limits limits) {
    StreamScanner scanner(limits);
    Reading reading;
    while (reading.taken < stream.size() && !scanner.failed()) {
        const std::string_view part = stream.substr(reading.taken, slice);
        std::size_t at = 0;
        while (at < part.size() && !scanner.failed()) {
            const std::size_t taken = scanner.feed(part.substr(at));
            scannerRequire(taken <= part.size() - at);
            scannerRequire(scanner.itemBytes() <= limits.maxItemBytes);
            at += taken;
            if (scanner.elementsCompleted() == 1 && reading.firstElementEnd == 0) {
                reading.firstElementEnd = reading.taken + at;
            }
        }
        reading.taken += at;
    }
    reading.verdict = scanner.verdict();
    reading.elements = scanner.elementsCompleted();
    return reading;
}

StreamParseCheck::Verdict check(std::string_view stream, std::size_t slice, StreamParseCheck::Limits limits) {
    StreamParseCheck parseCheck(limits);
    for (std::size_t at = 0; at < stream.size() && parseCheck.feed(stream.substr(at, slice)); at += slice) {
    }
    return parseCheck.verdict();
}

struct ExpatReading {
    std::size_t firstElementEnd = 0;              // bytes up to the end of the stream's first element; 0 for none
    std::size_t failedAt = std::string_view::npos; // where expat found the XML broken
};

ExpatReading readWithExpat(std::string_view stream) {
    struct State {
        XML_Parser parser;
        int depth = 0;
        ExpatReading reading;
    } state{XML_ParserCreateNS(nullptr, '\xff'), 0, {}};
    XML_SetUserData(state.parser, &state);
    XML_SetElementHandler(
        state.parser, [](void* data, const XML_Char*, const XML_Char**) { ++static_cast<State*>(data)->depth; },
        [](void* data, const XML_Char*) {
            auto& state = *static_cast<State*>(data);
            if (--state.depth == 1 && state.reading.firstElementEnd == 0) {
                state.reading.firstElementEnd = static_cast<std::size_t>(XML_GetCurrentByteIndex(state.parser)) +
                                                static_cast<std::size_t>(XML_GetCurrentByteCount(state.parser));
            }
        });
    if (XML_Parse(state.parser, stream.data(), static_cast<int>(stream.size()), XML_TRUE) == XML_STATUS_ERROR) {
        state.reading.failedAt = static_cast<std::size_t>(XML_GetCurrentByteIndex(state.parser));
    }
    XML_ParserFree(state.parser);
    return state.reading;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t slice = 1 + data[0] % 32;
    const std::string sent(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string stream(kHeader);
    stream += sent;

    // Bounds small enough for the fuzzer's inputs to reach, and a reading with room for every input.
    for (const StreamScanner::Limits limits :
         {StreamScanner::Limits{64, 4, 64}, StreamScanner::Limits{1 << 20, 1 << 20, 1 << 20}}) {
        const Reading whole = read(stream, stream.size(), limits);
        const Reading sliced = read(stream, slice, limits);
        scannerRequire(whole.verdict == sliced.verdict);
        scannerRequire(whole.elements == sliced.elements);
        scannerRequire(whole.taken == sliced.taken);
        scannerRequire(whole.firstElementEnd == sliced.firstElementEnd);
        scannerRequire(whole.verdict != StreamScanner::Verdict::Open || whole.taken == stream.size());
    }

    // The parser's view: where expat (the XMPP library's parser) ends the stream's first element, the reader ends it
    // too, or it refused the stream before; and the reader ends none that expat, still reading, has not ended.
    const ExpatReading expat = readWithExpat(stream);
    const Reading reading = read(stream, stream.size(), {1 << 20, 1 << 20, 1 << 20});
    if (expat.firstElementEnd > 0) {
        scannerRequire(reading.firstElementEnd == expat.firstElementEnd ||
                       (reading.verdict != StreamScanner::Verdict::Open && reading.taken < expat.firstElementEnd));
    } else if (reading.firstElementEnd > 0) {
        scannerRequire(expat.failedAt < reading.firstElementEnd);
    }

    // Bounds within the fuzzer's reach, whose pieces of text depend on the slices; and none within reach.
    check(stream, slice, {4, 3, 8, 64, 16});
    const StreamParseCheck::Limits roomy{1 << 20, 1 << 20, 1 << 20, 1ull << 40, 1 << 20};
    scannerRequire(check(stream, stream.size(), roomy) == check(stream, slice, roomy));
    return 0;
}
