// Arbitrary bytes through the shop server's reader of request heads, as a head (to its first empty line) whose
// bounds are small enough to reach: never a crash, and a head it reads holds no control byte, a request line of a
// token method, a target without spaces and an HTTP version between single spaces, only field lines of
// `name: value` within the bounds, each field as it stands, and the body framing a plain reading of its length and
// coding fields gives.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/testing/RequestHead.h"

namespace {

constexpr std::size_t kFieldLineBytes = 64;
constexpr std::size_t kFields = 8;

void headRequire(bool condition) {
    if (!condition) std::abort();
}

std::string lowered(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    std::string head(reinterpret_cast<const char*>(bytes), size);
    // A head as the server hands it over: up to and with its first empty line.
    const std::size_t end = head.find("\r\n\r\n");
    head = end == std::string::npos ? head + "\r\n\r\n" : head.substr(0, end + 4);

    const auto read = testing::RequestHead::read(head, {kFieldLineBytes, kFields});
    if (read.verdict() != testing::RequestHead::Verdict::Readable) return 0;

    // Lines end in CR LF, and nothing else in the head is a control byte.
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < head.size();) {
        const std::size_t lineEnd = head.find("\r\n", at);
        headRequire(lineEnd != std::string::npos);
        lines.push_back(std::string_view(head).substr(at, lineEnd - at));
        at = lineEnd + 2;
    }
    for (const auto line : lines) {
        for (const char c : line) {
            const auto value = static_cast<unsigned char>(c);
            headRequire((value >= 0x20 || c == '\t') && value != 0x7F);
        }
    }
    headRequire(lines.size() >= 2 && !lines.front().empty() && lines.back().empty());
    headRequire(lines.size() - 2 <= kFields);
    headRequire(read.fields().size() == lines.size() - 2);

    // The request line, put back together from its parts, is the line.
    const std::string& method = read.method();
    headRequire(!method.empty() && method.find_first_of(" \t\"(),/:;<=>?@[\\]{}") == std::string::npos);
    headRequire(!read.target().empty() && read.target().find(' ') == std::string::npos);
    headRequire(read.majorVersion() >= 0 && read.majorVersion() <= 9 && read.minorVersion() >= 0 &&
                read.minorVersion() <= 9);
    headRequire(lines.front() == method + " " + read.target() + " HTTP/" + std::to_string(read.majorVersion()) + "." +
                                     std::to_string(read.minorVersion()));

    std::size_t lengths = 0;
    std::size_t codings = 0;
    std::string length;
    std::string coding;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::string_view line = lines[i];
        headRequire(line.size() + 2 <= kFieldLineBytes);
        const std::size_t colon = line.find(':');
        headRequire(colon != std::string_view::npos && colon > 0);
        const std::string name = lowered(line.substr(0, colon));
        headRequire(name.find_first_of(" \t\"(),/;<=>?@[\\]{}") == std::string::npos);
        // The field as it stands: its name, and its value without the spaces around it.
        const auto& field = read.fields()[i - 1];
        headRequire(field.name == line.substr(0, colon) && field.value == trimmed(line.substr(colon + 1)));
        if (name == "content-length") {
            ++lengths;
            length = trimmed(line.substr(colon + 1));
        } else if (name == "transfer-encoding") {
            ++codings;
            coding = lowered(trimmed(line.substr(colon + 1)));
        }
    }
    switch (read.body()) {
    case testing::RequestHead::Body::None:
        headRequire(lengths == 0 && codings == 0);
        break;
    case testing::RequestHead::Body::Chunked:
        headRequire(codings == 1 && lengths == 0 && coding == "chunked");
        break;
    case testing::RequestHead::Body::Length:
        headRequire(codings == 0 && lengths == 1 && !length.empty());
        headRequire(length.find_first_not_of("0123456789") == std::string::npos);
        // The same number, leading zeros aside.
        const std::size_t first = std::min(length.find_first_not_of('0'), length.size());
        headRequire(length.substr(first) == (read.length() == 0 ? "" : std::to_string(read.length())));
        break;
    }
    return 0;
}
