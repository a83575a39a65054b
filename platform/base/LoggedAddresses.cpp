#include "platform/base/LoggedAddresses.h"

#include <cstddef>
#include <optional>

namespace base {
namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isSchemeCharacter(char c) { return isAsciiLetter(c) || isAsciiDigit(c) || c == '+' || c == '-' || c == '.'; }

// "//" or, inside a string that holds JSON, "\/\/": how long the two slashes at `at` are, or 0.
std::size_t slashesAt(std::string_view text, std::size_t at) {
    if (text.substr(at, 2) == "//") return 2;
    if (text.substr(at, 4) == "\\/\\/") return 4;
    return 0;
}

bool isSlashAt(std::string_view text, std::size_t at) {
    return text[at] == '/' || text.substr(at, 2) == "\\/";
}

// Where the address whose slashes end at `from` ends.
std::size_t addressEnd(std::string_view text, std::size_t from) {
    std::size_t at = from;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F || c == '"' || c == '\'' || c == '`' || c == '<' ||
            c == '>') {
            break;
        }
        if (c == '\\') {
            if (text.substr(at, 2) != "\\/") break;
            ++at; // the escaped slash belongs to the address
        }
    }
    return at;
}

// The scheme that ends just before the ':' at `colon`: where it starts, when letters and the scheme's characters
// stand there, beginning with a letter.
std::optional<std::size_t> schemeStartBefore(std::string_view text, std::size_t colon) {
    std::size_t start = colon;
    while (start > 0 && isSchemeCharacter(text[start - 1])) --start;
    // A scheme begins with a letter ("1https:" holds the scheme "https").
    while (start < colon && !isAsciiLetter(text[start])) ++start;
    if (start == colon) return std::nullopt;
    return start;
}

// Whether "//" at `at` with nothing of a scheme before it begins a scheme-relative address rather than some other
// pair of slashes ("a//b", a path's "//", a third slash).
bool beginsSchemeRelative(std::string_view text, std::size_t at) {
    if (at == 0) return true;
    const char before = text[at - 1];
    return !(isSchemeCharacter(before) || before == '/' || before == '\\' || before == ':' || before == '_');
}

// The address `text[start, end)` whose authority begins at `authority`, with user info, query and fragment gone.
void appendMasked(std::string& out, std::string_view text, std::size_t start, std::size_t authority, std::size_t end) {
    std::size_t authorityEnd = authority;
    while (authorityEnd < end && !isSlashAt(text, authorityEnd) && text[authorityEnd] != '?' &&
           text[authorityEnd] != '#') {
        ++authorityEnd;
    }
    const auto at = text.substr(authority, authorityEnd - authority).rfind('@');
    out.append(text.substr(start, authority - start));
    const std::size_t host = at == std::string_view::npos ? authority : authority + at + 1;
    const std::string_view rest = text.substr(host, end - host);
    const auto cut = rest.find_first_of("?#");
    out.append(rest.substr(0, cut));
    if (cut != std::string_view::npos) out.append("?…");
}

} // namespace

std::string loggedAddresses(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0; // text before this has been written out
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t slashes = slashesAt(text, at);
        if (slashes == 0) {
            ++at;
            continue;
        }
        std::optional<std::size_t> start;
        if (at > 0 && text[at - 1] == ':') start = schemeStartBefore(text, at - 1);
        if (!start && beginsSchemeRelative(text, at)) start = at;
        const std::size_t authority = at + slashes;
        const std::size_t end = addressEnd(text, authority);
        if (!start || *start < copied || end == authority) {
            at = authority;
            continue;
        }
        out.append(text.substr(copied, *start - copied));
        appendMasked(out, text, *start, authority, end);
        copied = at = end;
    }
    out.append(text.substr(copied));
    return out;
}

} // namespace base
