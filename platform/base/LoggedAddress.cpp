#include "platform/base/LoggedAddress.h"

#include <memory>

#include <curl/curl.h>

#include "platform/base/HexDigits.h"

namespace base {
namespace {

struct CurlUrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlTextFree {
    void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextFree>;

// The part curl read, or nothing when it has none.
CurlText curlPart(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK) return nullptr;
    return CurlText(text);
}

// What the text itself holds, read strictly, before curl is asked.
struct AddressParts {
    std::string_view scheme;
    std::string_view host;
    std::string_view port; // digits, or empty when the text names no port
    std::string_view path;
};

bool readParts(std::string_view text, bool cut, AddressParts& parts) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || c == '\\') return false;
    }
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !text.substr(colon).starts_with("://")) return false;
    parts.scheme = text.substr(0, colon);
    if (!LoggedAddress::isScheme(parts.scheme)) return false;
    const std::size_t authorityStart = colon + 3;
    std::size_t authorityEnd = text.find_first_of("/?#", authorityStart);
    if (authorityEnd == std::string_view::npos) {
        // A cut text may have lost the rest of its host, or the "@" that would have made it a user info.
        if (cut) return false;
        authorityEnd = text.size();
    }
    const std::string_view authority = text.substr(authorityStart, authorityEnd - authorityStart);
    const std::size_t at = authority.rfind('@');
    const std::string_view hostAndPort = at == std::string_view::npos ? authority : authority.substr(at + 1);
    std::size_t hostEnd = 0;
    if (!hostAndPort.empty() && hostAndPort[0] == '[') {
        hostEnd = hostAndPort.find(']');
        if (hostEnd == std::string_view::npos) return false;
        ++hostEnd;
    } else {
        hostEnd = std::min(hostAndPort.find(':'), hostAndPort.size());
    }
    parts.host = hostAndPort.substr(0, hostEnd);
    if (parts.host.empty()) return false;
    const std::string_view afterHost = hostAndPort.substr(hostEnd);
    if (!afterHost.empty()) {
        if (afterHost[0] != ':' || afterHost.size() == 1) return false;
        parts.port = afterHost.substr(1);
        for (const char c : parts.port) {
            if (!isAsciiDigit(c)) return false;
        }
    }
    const std::string_view rest = text.substr(authorityEnd);
    if (rest.find('@') != std::string_view::npos) return false;
    parts.path = rest.substr(0, std::min(rest.find_first_of("?#"), rest.size()));
    return true;
}

// Whether curl reads the text as the parts say. One handle and one buffer for the text a thread, reused: a text
// full of short addresses costs curl's reading, not its setting up.
bool curlAgrees(std::string_view text, const AddressParts& parts) {
    thread_local const std::unique_ptr<CURLU, CurlUrlFree> handle(curl_url());
    thread_local std::string whole;
    CURLU* const url = handle.get();
    if (!url) return false;
    whole.assign(text);
    // Cleared first: a handle that holds an address would read a relative one against it.
    curl_url_set(url, CURLUPART_URL, nullptr, 0);
    const CURLUcode set = curl_url_set(url, CURLUPART_URL, whole.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS);
    // A large text is not kept for the thread's life.
    if (whole.capacity() > 4096) std::string().swap(whole);
    if (set != CURLUE_OK) return false;
    const CurlText scheme = curlPart(url, CURLUPART_SCHEME);
    if (!scheme || !equalsIgnoringAsciiCase(parts.scheme, scheme.get())) {
        // equalsIgnoringAsciiCase compares with a text in lower case, which curl's scheme is.
        return false;
    }
    const CurlText host = curlPart(url, CURLUPART_HOST);
    if (!host || parts.host != host.get()) return false;
    const CurlText port = curlPart(url, CURLUPART_PORT);
    if (parts.port.empty() ? port != nullptr : (!port || parts.port != port.get())) return false;
    const CurlText path = curlPart(url, CURLUPART_PATH);
    if (!path) return false;
    const std::string_view curlPath(path.get());
    return curlPath == parts.path || (parts.path.empty() && curlPath == "/");
}

} // namespace

bool LoggedAddress::isScheme(std::string_view word) {
    if (word.empty() || !isAsciiLetter(word[0])) return false;
    for (const char c : word) {
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

void LoggedAddress::append(LoggedWords::Writer& out, std::string_view text, bool cut) {
    AddressParts parts;
    if (!readParts(text, cut, parts) || !curlAgrees(text, parts)) {
        out.kindAndSize("address", text.size());
        return;
    }
    std::string scheme(parts.scheme);
    for (char& c : scheme) c = lowerAscii(c);
    LoggedWords::append(out, scheme);
    out.raw("://");
    if (parts.host[0] == '[') {
        // An IPv6 address: hexadecimal digits, colons and dots only, or its size.
        const bool plain =
            parts.host.find_first_not_of("[]:.0123456789abcdefABCDEF") == std::string_view::npos;
        if (plain) {
            out.raw(parts.host);
        } else {
            out.kindAndSize("text", parts.host.size());
        }
    } else {
        std::size_t start = 0;
        while (true) {
            const std::size_t dot = parts.host.find('.', start);
            LoggedWords::append(out, parts.host.substr(start, dot - start));
            if (dot == std::string_view::npos) break;
            out.raw('.');
            start = dot + 1;
        }
    }
    if (!parts.port.empty()) {
        out.raw(':');
        out.raw(parts.port);
    }
    // Path segments, each a word; the last one of a cut text may have lost its end. A path of plain segments is
    // written in one piece.
    const bool pathReachesCut = cut && parts.path.data() + parts.path.size() == text.data() + text.size();
    const std::size_t lastSegment = pathReachesCut ? parts.path.rfind('/') + 1 : parts.path.size();
    if (LoggedWords::arePlain(parts.path.substr(0, lastSegment), '/')) {
        out.plain(parts.path.substr(0, lastSegment));
        if (lastSegment < parts.path.size()) out.kindAndSize("text", parts.path.size() - lastSegment);
        out.finish();
        return;
    }
    std::size_t start = 0;
    while (start < parts.path.size()) {
        const std::size_t slash = parts.path.find('/', start);
        if (slash == start) {
            out.raw('/');
            ++start;
            continue;
        }
        const std::size_t end = std::min(slash, parts.path.size());
        const std::string_view segment = parts.path.substr(start, end - start);
        if (pathReachesCut && end == parts.path.size()) {
            out.kindAndSize("text", segment.size());
        } else {
            LoggedWords::append(out, segment);
        }
        start = end;
    }
    out.finish();
}

std::string LoggedAddress::shown(std::string_view text, bool cut) {
    std::string shown;
    LoggedWords::Writer out(shown);
    append(out, text, cut);
    out.finish();
    return shown;
}

} // namespace base
