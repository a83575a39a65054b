/*
 * Works out the name for a downloaded file from the Content-Disposition header or, failing that,
 * from the URL. The header is split into parameters, and the URL's path is taken apart by libcurl
 * with a plain text cut as fallback. Both candidates are raw text from the server's side, so
 * downloadFileName() passes either one through cleanedFileName() before returning it. An empty
 * result there means "try the next source", and the fixed name "download" comes last.
 */
#include "platform/net/DownloadFileName.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include <curl/curl.h>

namespace net {

namespace {

// Counted in bytes, not characters, as common file systems limit a single name.
constexpr std::size_t kMaxFileNameBytes = 255;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first, since std::equal reads as many characters from the second text
    // as the first one has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// libcurl takes a length of 0 as a request to use strlen, so the text must be followed by a NUL
// even when empty. The caller passes the tail of a std::string, which is.
std::optional<std::string> percentDecoded(std::string_view text) {
    int length = 0;
    std::unique_ptr<char, decltype(&curl_free)> decoded(
        curl_easy_unescape(nullptr, text.data(), int(text.size()), &length), &curl_free);
    if (!decoded) return std::nullopt;
    // Built with the reported length because a decoded "%00" would otherwise cut the text short.
    return std::string(decoded.get(), std::size_t(length));
}

// RFC 5987 extended value: charset'language'percent-encoded-bytes. Only UTF-8 (and its ASCII subset) is used.
std::optional<std::string> extendedValue(std::string_view value) {
    // For example, "UTF-8'en'a%20b.txt" gives "a b.txt"; the language between the quotes is
    // skipped. Any other charset gives nothing, which leaves a plain `filename` to be used.
    const auto firstQuote = value.find('\'');
    if (firstQuote == std::string_view::npos) return std::nullopt;
    const auto secondQuote = value.find('\'', firstQuote + 1);
    if (secondQuote == std::string_view::npos) return std::nullopt;
    const std::string_view charset = value.substr(0, firstQuote);
    if (!equalsIgnoringCase(charset, "utf-8") && !equalsIgnoringCase(charset, "us-ascii")) return std::nullopt;
    return percentDecoded(value.substr(secondQuote + 1));
}

std::string lastPathComponent(std::string_view url) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
    const std::string text(url);
    char* path = nullptr;
    if (handle && curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0) == CURLUE_OK &&
        curl_url_get(handle.get(), CURLUPART_PATH, &path, CURLU_URLDECODE) == CURLUE_OK && path != nullptr) {
        // The path is already decoded when it is cut, so "/a%2Fb.txt" gives "b.txt". Without a
        // slash, npos + 1 wraps to 0 and the whole text is kept.
        std::string decoded(path);
        curl_free(path);
        return decoded.substr(decoded.find_last_of('/') + 1);
    }
    // Not a URL curl understands: cut off query and fragment by hand.
    std::string_view rest = url.substr(0, url.find_first_of("?#"));
    const auto slash = rest.find_last_of('/');
    return std::string(slash == std::string_view::npos ? rest : rest.substr(slash + 1));
}

} // namespace

std::optional<std::string> contentDispositionFileName(std::string_view headerValue) {
    std::optional<std::string> plain;
    std::optional<std::string> extended;
    // What stands before the first semicolon is the disposition type, such as "attachment";
    // without a semicolon there are no parameters.
    std::size_t position = headerValue.find(';');
    while (position != std::string_view::npos && position < headerValue.size()) {
        ++position; // past ';'
        const auto equals = headerValue.find_first_of("=;", position);
        // A semicolon before any equals sign means a parameter without a value; the loop goes on
        // from that semicolon.
        if (equals == std::string_view::npos || headerValue[equals] == ';') {
            position = equals;
            continue;
        }
        const std::string_view name = trimmed(headerValue.substr(position, equals - position));
        std::size_t cursor = equals + 1;
        while (cursor < headerValue.size() && isBlank(headerValue[cursor])) ++cursor;
        std::string value;
        if (cursor < headerValue.size() && headerValue[cursor] == '"') {
            // Quoted string with backslash escapes.
            for (++cursor; cursor < headerValue.size() && headerValue[cursor] != '"'; ++cursor) {
                // The character after a backslash is taken literally, so an escaped quote does not
                // end the string. A backslash at the very end of the header stands for itself.
                if (headerValue[cursor] == '\\' && cursor + 1 < headerValue.size()) ++cursor;
                value += headerValue[cursor];
            }
            // The search starts at the closing quote, so a semicolon inside the quotes belongs to
            // the name. An unclosed string leaves the cursor at the end, and the loop stops.
            position = headerValue.find(';', cursor);
        } else {
            const auto end = headerValue.find(';', cursor);
            const std::size_t length = end == std::string_view::npos ? end : end - cursor;
            value = std::string(trimmed(headerValue.substr(cursor, length)));
            position = end;
        }
        if (equalsIgnoringCase(name, "filename*")) {
            // The first usable value wins; one that cannot be decoded leaves room for a later
            // `filename*`.
            if (!extended) extended = extendedValue(value);
        } else if (equalsIgnoringCase(name, "filename")) {
            if (!plain) plain = std::move(value);
        }
    }
    // An empty extended name does not hide a plain one.
    if (extended && !extended->empty()) return extended;
    return plain;
}

namespace {

// The sanitised name, empty when nothing usable is left.
std::string cleanedFileName(std::string_view name) {
    const auto separator = name.find_last_of("/\\");
    if (separator != std::string_view::npos) name.remove_prefix(separator + 1);
    std::string clean;
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are kept, so UTF-8 names survive.
        if (byte >= 0x20 && byte != 0x7F) clean += c;
    }
    std::string_view result = trimmed(clean);
    while (!result.empty() && (result.front() == '.' || isBlank(result.front()))) result.remove_prefix(1);
    if (result.size() > kMaxFileNameBytes) {
        // If a three-byte character starts at byte 254, byte 255 is a continuation byte and the
        // cut moves back to 254. The result is trimmed again because the cut can leave a blank at
        // the end.
        std::size_t cut = kMaxFileNameBytes;
        // Never split a UTF-8 sequence: back up over continuation bytes.
        while (cut > 0 && (static_cast<unsigned char>(result[cut]) & 0xC0) == 0x80) --cut;
        result = trimmed(result.substr(0, cut));
    }
    return std::string(result);
}

} // namespace

std::string sanitizedFileName(std::string_view name) {
    std::string clean = cleanedFileName(name);
    return clean.empty() ? "download" : clean;
}

std::string downloadFileName(std::string_view contentDisposition, std::string_view url) {
    if (auto suggested = contentDispositionFileName(contentDisposition)) {
        // Uses cleanedFileName() and not sanitizedFileName(), so that a header name such as ".."
        // falls through to the URL's name instead of becoming "download".
        std::string name = cleanedFileName(*suggested);
        if (!name.empty()) return name;
    }
    return sanitizedFileName(lastPathComponent(url));
}

} // namespace net
