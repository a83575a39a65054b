#pragma once

#include <bitset>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// The ASCII characters that percent-escaping leaves alone; every other byte (all of non-ASCII UTF-8) is escaped.
class UrlAllowedCharacters {
public:
    UrlAllowedCharacters() = default;
    explicit UrlAllowedCharacters(std::string_view characters);

    // Letters, digits and "-._~" (RFC 3986 unreserved).
    static UrlAllowedCharacters unreserved();
    // What may stand in a query: unreserved, "!$&'()*+,;=", ":@" and "/?".
    static UrlAllowedCharacters urlQuery();
    // What may stand in a path: unreserved, "!$&'()*+,;=", ":@" and "/".
    static UrlAllowedCharacters urlPath();
    // What may stand in a fragment: the same as a query.
    static UrlAllowedCharacters urlFragment();
    // One value of a form body or query parameter: the query set without "&", "=" and "+", so the value cannot
    // split the pair or read as a space.
    static UrlAllowedCharacters formValue();
    // Every character that is legal anywhere in a URL (RFC 2396): unreserved, "!*'()", the reserved
    // ";/?:@&=+$," and "#"; for escaping a whole URL text without touching its structure.
    static UrlAllowedCharacters legalInUrl();

    UrlAllowedCharacters adding(std::string_view characters) const;
    UrlAllowedCharacters removing(std::string_view characters) const;
    bool allows(char c) const;

private:
    std::bitset<128> allowed_;
};

// Percent-escapes the UTF-8 bytes of `text` that are not allowed, with upper-case hex ("%E4%BD%A0").
std::string percentEscape(std::string_view text, const UrlAllowedCharacters& allowed);
// Decodes "%XX" escapes. Nothing for a malformed escape ("%", "%G1") or when the result is not valid UTF-8.
std::optional<std::string> percentUnescape(std::string_view text);

// Form encoding (application/x-www-form-urlencoded): a space becomes "+", unreserved characters stay, every
// other byte is escaped; and its reverse, reading "+" as a space.
std::string formUrlEncode(std::string_view text);
std::optional<std::string> formUrlDecode(std::string_view text);

} // namespace base
