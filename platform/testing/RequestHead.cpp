#include "platform/testing/RequestHead.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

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

// RFC 9112 §3: `method SP request-target SP HTTP-version`, single spaces, the method a token, the target without
// spaces, the version "HTTP/" DIGIT "." DIGIT. False when the line is otherwise.
bool readRequestLine(std::string_view line, std::string& method, std::string& target, int& major, int& minor) {
    const std::size_t first = line.find(' ');
    if (first == 0 || first == std::string_view::npos) return false;
    const std::size_t second = line.find(' ', first + 1);
    if (second == first + 1 || second == std::string_view::npos) return false;
    const std::string_view name = line.substr(0, first);
    const std::string_view path = line.substr(first + 1, second - first - 1);
    const std::string_view version = line.substr(second + 1);
    if (!std::all_of(name.begin(), name.end(), isTokenByte)) return false;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (version.size() != 8 || !version.starts_with("HTTP/") || !digit(version[5]) || version[6] != '.' ||
        !digit(version[7])) {
        return false;
    }
    method = name;
    target = path;
    major = version[5] - '0';
    minor = version[7] - '0';
    return true;
}

} // namespace

RequestHead RequestHead::read(std::string_view head, const Limits& limits) {
    if (head.size() > limits.headBytes) return RequestHead(Verdict::TooLarge);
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

    RequestHead readable(Verdict::Readable);
    const auto requestLine = nextLine();
    if (!requestLine || holdsControlByte(*requestLine) ||
        !readRequestLine(*requestLine, readable.method_, readable.target_, readable.majorVersion_,
                         readable.minorVersion_)) {
        return malformed;
    }

    std::size_t lengths = 0;
    std::size_t codings = 0;
    std::string_view length;
    std::string_view coding;
    for (;;) {
        const auto line = nextLine();
        if (!line) return malformed;
        if (line->empty()) break;
        if (line->size() + kLineEnd.size() > limits.fieldLineBytes || readable.fields_.size() >= limits.fields) {
            return RequestHead(Verdict::TooLarge);
        }
        // No space before the colon, nor at the line's start (an obsolete folded line): the name runs to the colon.
        const std::size_t colon = line->find(':');
        if (colon == 0 || colon == std::string_view::npos) return malformed;
        const std::string_view name = line->substr(0, colon);
        const std::string_view value = trimmed(line->substr(colon + 1));
        if (!std::all_of(name.begin(), name.end(), isTokenByte) || holdsControlByte(value)) return malformed;
        if (equalsIgnoringCase(name, "content-length")) {
            ++lengths;
            length = value;
        } else if (equalsIgnoringCase(name, "transfer-encoding")) {
            ++codings;
            coding = value;
        }
        readable.fields_.push_back({std::string(name), std::string(value)});
    }
    if (at != head.size()) return malformed;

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

std::vector<std::string_view> RequestHead::values(std::string_view lowerCaseName) const {
    std::vector<std::string_view> found;
    for (const auto& field : fields_) {
        if (equalsIgnoringCase(field.name, lowerCaseName)) found.emplace_back(field.value);
    }
    return found;
}

} // namespace testing
