#include "platform/testing/FormBody.h"

#include <algorithm>
#include <optional>

#include "platform/testing/AsciiCase.h"

namespace testing {

namespace {

constexpr std::string_view kPartLineEnd = "\r\n";
constexpr std::string_view kPartHeadersEnd = "\r\n\r\n";
// A part's headers name it, its file and its type: a few hundred bytes, never more than this.
constexpr std::size_t kPartHeadersBytes = 4 * 1024;

// The value of `key="…"` (or an unquoted token) in a header's parameters; nothing when the key is absent.
std::optional<std::string_view> headerParameter(std::string_view header, std::string_view key) {
    std::size_t at = 0;
    while ((at = header.find(key, at)) != std::string_view::npos) {
        const bool startsWord = at == 0 || header[at - 1] == ';' || header[at - 1] == ' ' || header[at - 1] == '\t';
        const std::size_t afterKey = at + key.size();
        if (startsWord && afterKey < header.size() && header[afterKey] == '=') {
            const std::size_t from = afterKey + 1;
            if (from < header.size() && header[from] == '"') {
                const std::size_t close = header.find('"', from + 1);
                if (close == std::string_view::npos) return std::nullopt;
                return header.substr(from + 1, close - from - 1);
            }
            const std::size_t end = header.find(';', from);
            return header.substr(from, end == std::string_view::npos ? end : end - from);
        }
        at = afterKey;
    }
    return std::nullopt;
}

} // namespace

FormBody::FormBody(std::string_view body, Kind kind, std::string_view contentType, std::size_t fieldsAtMost)
    : body_(body), kind_(kind), contentType_(contentType), fieldsAtMost_(fieldsAtMost) {}

FormBody::Outcome FormBody::walk(const std::function<void(const Field&)>& visit) const {
    return kind_ == Kind::UrlEncoded ? walkUrlEncoded(visit) : walkMultipart(visit);
}

std::string FormBody::name(const Field& field) const { return decoded(field.name); }

std::string FormBody::content(const Field& field) const { return decoded(field.content); }

bool FormBody::named(const Field& field, std::string_view name) const {
    // An escape ("%2F") stands for one byte, a "+" for a space: a longer or shorter name says something else.
    const std::size_t size = field.name.size();
    const bool couldSay = kind_ == Kind::Multipart ? size == name.size() : size >= name.size() && size <= 3 * name.size();
    return couldSay && this->name(field) == name;
}

std::string FormBody::decoded(std::string_view text) const {
    if (kind_ == Kind::Multipart) return std::string(text);
    // "+" is a space and "%XX" the byte it names; a "%" not followed by two hexadecimal digits stands for itself.
    const auto hex = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '+') {
            bytes += ' ';
        } else if (c == '%' && at + 2 < text.size() && hex(text[at + 1]) >= 0 && hex(text[at + 2]) >= 0) {
            bytes += static_cast<char>(hex(text[at + 1]) * 16 + hex(text[at + 2]));
            at += 2;
        } else {
            bytes += c;
        }
    }
    return bytes;
}

// "a=1&b=%26": fields between the "&"s, empty ones skipped, a field without "=" an empty value.
FormBody::Outcome FormBody::walkUrlEncoded(const std::function<void(const Field&)>& visit) const {
    std::size_t fields = 0;
    std::size_t start = 0;
    while (start <= body_.size()) {
        std::size_t end = body_.find('&', start);
        if (end == std::string_view::npos) end = body_.size();
        const std::string_view pair = body_.substr(start, end - start);
        start = end + 1;
        if (pair.empty()) continue;
        if (++fields > fieldsAtMost_) return Outcome::TooManyFields;
        const std::size_t equals = pair.find('=');
        Field field;
        field.name = pair.substr(0, equals);
        field.content = equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
        visit(field);
    }
    return Outcome::Read;
}

// "--boundary CR LF headers CR LF CR LF content CR LF --boundary …--": the parts between the delimiters.
FormBody::Outcome FormBody::walkMultipart(const std::function<void(const Field&)>& visit) const {
    const auto boundary = headerParameter(contentType_, "boundary");
    if (!boundary || boundary->empty()) return Outcome::Malformed;
    const std::string delimiter = "--" + std::string(*boundary);
    const std::string nextDelimiter = std::string(kPartLineEnd) + delimiter;
    std::size_t parts = 0;
    std::size_t at = body_.find(delimiter);
    if (at == std::string_view::npos) return Outcome::Malformed;
    for (;;) {
        at += delimiter.size();
        if (body_.substr(at, 2) == "--") return Outcome::Read; // the closing delimiter
        if (body_.substr(at, 2) != kPartLineEnd) return Outcome::Malformed;
        at += kPartLineEnd.size();
        // Looked for no further than the headers may run.
        std::size_t headersEnd = body_.substr(at, kPartHeadersBytes + kPartHeadersEnd.size()).find(kPartHeadersEnd);
        if (headersEnd == std::string_view::npos) return Outcome::Malformed;
        headersEnd += at;
        const std::size_t contentStart = headersEnd + kPartHeadersEnd.size();
        const std::size_t next = body_.find(nextDelimiter, contentStart);
        if (next == std::string_view::npos) return Outcome::Malformed;
        if (++parts > fieldsAtMost_) return Outcome::TooManyFields;

        Field part;
        bool namesFile = false;
        std::string_view headers = body_.substr(at, headersEnd - at);
        while (!headers.empty()) {
            const std::size_t lineEnd = headers.find(kPartLineEnd);
            const std::string_view line = headers.substr(0, lineEnd);
            headers = lineEnd == std::string_view::npos ? std::string_view() : headers.substr(lineEnd + 2);
            const std::size_t colon = line.find(':');
            if (colon == std::string_view::npos) continue;
            const std::string_view name = line.substr(0, colon);
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            if (equalsIgnoringCase(name, "content-disposition")) {
                part.name = headerParameter(value, "name").value_or(std::string_view());
                const auto fileName = headerParameter(value, "filename");
                namesFile = fileName.has_value();
                part.fileName = fileName.value_or(std::string_view());
            } else if (equalsIgnoringCase(name, "content-type")) {
                part.contentType = value;
            }
        }
        part.content = body_.substr(contentStart, next - contentStart);
        // As the signature sees it: a part that names a file, or carries other than text, is no text field.
        part.isFile = namesFile || (!part.contentType.empty() && !startsWithIgnoringCase(part.contentType, "text/"));
        visit(part);
        at = next + kPartLineEnd.size();
    }
}

} // namespace testing
