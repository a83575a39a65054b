#include "platform/testing/RequestHead.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/testing/AsciiCase.h"

namespace testing {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// RFC 9110 §5.6.2: the bytes of a field's name.
bool isTokenByte(char byte) {
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(byte) != std::string_view::npos;
}

// A control byte, which no field value or request line holds: NUL to US but the tab, and DEL.
bool holdsControlByte(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char byte) {
        const auto value = static_cast<unsigned char>(byte);
        return (value < 0x20 && byte != '\t') || value == 0x7F;
    });
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// A Content-Length value: decimal digits only, and a number that fits.
bool plainLength(std::string_view text, std::uint64_t& length) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), length);
    return parsed.ec == std::errc() && parsed.ptr == text.data() + text.size();
}

} // namespace

RequestHead RequestHead::read(std::string_view head, const Limits& limits) {
    const RequestHead malformed(Verdict::Malformed);
    std::size_t at = 0;
    // The next line without its CR LF; nothing once the head has no more whole lines.
    const auto nextLine = [&]() -> std::optional<std::string_view> {
        const std::size_t end = head.find(kLineEnd, at);
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view line = head.substr(at, end - at);
        at = end + kLineEnd.size();
        return line;
    };

    const auto requestLine = nextLine();
    if (!requestLine || requestLine->empty() || holdsControlByte(*requestLine)) return malformed;

    std::size_t fields = 0;
    std::size_t lengths = 0;
    std::size_t codings = 0;
    std::string_view length;
    std::string_view coding;
    std::vector<FieldLine> ranges;
    for (;;) {
        const std::size_t lineStart = at;
        const auto line = nextLine();
        if (!line) return malformed;
        if (line->empty()) break;
        if (line->size() + kLineEnd.size() > limits.fieldLineBytes || ++fields > limits.fields) {
            return RequestHead(Verdict::TooLarge);
        }
        // No space before the colon, nor at the line's start (an obsolete folded line): the name runs to the colon.
        const std::size_t colon = line->find(':');
        if (colon == 0 || colon == std::string_view::npos) return malformed;
        const std::string_view name = line->substr(0, colon);
        const std::string_view value = line->substr(colon + 1);
        if (!std::all_of(name.begin(), name.end(), isTokenByte) || holdsControlByte(value)) return malformed;
        if (equalsIgnoringCase(name, "content-length")) {
            ++lengths;
            length = trimmed(value);
        } else if (equalsIgnoringCase(name, "transfer-encoding")) {
            ++codings;
            coding = trimmed(value);
        } else if (equalsIgnoringCase(name, "range")) {
            ranges.push_back({lineStart, at - lineStart, std::string(trimmed(value))});
        }
    }
    if (at != head.size()) return malformed;

    RequestHead readable(Verdict::Readable);
    readable.ranges_ = std::move(ranges);
    if (codings > 0) {
        // Chunked alone, named once, and no length beside it.
        if (codings > 1 || lengths > 0 || !equalsIgnoringCase(coding, "chunked")) return malformed;
        readable.body_ = Body::Chunked;
    } else if (lengths > 0) {
        // One length, a plain number: an empty one is no length at all, not an empty body.
        if (lengths > 1 || !plainLength(length, readable.length_)) return malformed;
        readable.body_ = Body::Length;
    }
    return readable;
}

} // namespace testing
