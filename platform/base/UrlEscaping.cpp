/*
 * Escapes text for URLs and form bodies and decodes it again. A 128-bit set says which ASCII
 * characters stay as they are, and percentEscape() turns every other byte into "%XX". Both
 * decoders share unescape(), which differs for them only in how it reads "+".
 */
#include "platform/base/UrlEscaping.h"

#include "platform/base/HexDigits.h"
#include "platform/base/Utf16Text.h"
#include <climits>

#include <unicode/utf8.h>

namespace base {

namespace {

constexpr std::string_view kUnreserved =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
constexpr std::string_view kSubDelimiters = "!$&'()*+,;=";

// Goes through the text once and never looks again at what it decoded: "%2541" gives "%41", and
// "%2B" stays a plus even when a bare "+" means a space.
std::optional<std::string> unescape(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '%') {
            // An escape needs three characters counting the "%", so a text ending in "%4" has two
            // left and is malformed.
            if (text.size() - at < 3) {
                return std::nullopt;
            }
            const int high = hexDigitValue(text[at + 1]);
            const int low = hexDigitValue(text[at + 2]);
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            out += static_cast<char>(high * 16 + low);
            // Skips the two digits; the loop's own step passes the "%".
            at += 2;
        } else if (c == '+' && plusIsSpace) {
            out += ' ';
        } else {
            out += c;
        }
    }
    // Checked only at the end, because a character such as "%E4%BD%A0" is complete only once all
    // its bytes are decoded. Unescaped bytes of the input are checked with them.
    if (!isValidUtf8(out)) {
        return std::nullopt;
    }
    return out;
}

} // namespace

UrlAllowedCharacters::UrlAllowedCharacters(std::string_view characters) {
    for (const char c : characters) {
        // Bytes from 128 up are dropped, so no set can let part of a non-ASCII character through.
        if (static_cast<unsigned char>(c) < 128) {
            allowed_.set(static_cast<unsigned char>(c));
        }
    }
}

UrlAllowedCharacters UrlAllowedCharacters::unreserved() {
    return UrlAllowedCharacters(kUnreserved);
}

UrlAllowedCharacters UrlAllowedCharacters::urlQuery() {
    return unreserved().adding(kSubDelimiters).adding(":@/?");
}

UrlAllowedCharacters UrlAllowedCharacters::urlPath() {
    return unreserved().adding(kSubDelimiters).adding(":@/");
}

UrlAllowedCharacters UrlAllowedCharacters::urlFragment() {
    return urlQuery();
}

UrlAllowedCharacters UrlAllowedCharacters::formValue() {
    return urlQuery().removing("&=+");
}

UrlAllowedCharacters UrlAllowedCharacters::legalInUrl() {
    return unreserved().adding("!*'()").adding(";/?:@&=+$,").adding("#");
}

UrlAllowedCharacters UrlAllowedCharacters::adding(std::string_view characters) const {
    UrlAllowedCharacters result = *this;
    result.allowed_ |= UrlAllowedCharacters(characters).allowed_;
    return result;
}

UrlAllowedCharacters UrlAllowedCharacters::removing(std::string_view characters) const {
    UrlAllowedCharacters result = *this;
    result.allowed_ &= ~UrlAllowedCharacters(characters).allowed_;
    return result;
}

bool UrlAllowedCharacters::allows(char c) const {
    const auto byte = static_cast<unsigned char>(c);
    // The range check comes first because bitset::test throws for a position outside the set.
    return byte < 128 && allowed_.test(byte);
}

// The named sets leave out "%", so with them text that is already escaped is escaped again: "%20"
// becomes "%2520".
std::string percentEscape(std::string_view text, const UrlAllowedCharacters& allowed) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (allowed.allows(c)) {
            out += c;
        } else {
            // Unsigned, so that the shift gives an index from 0 to 15: 0xE4 splits into 14 and 4,
            // written "%E4". A negative char would index outside kHex.
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

std::optional<std::string> percentUnescape(std::string_view text) {
    return unescape(text, /*plusIsSpace=*/false);
}

std::string formUrlEncode(std::string_view text) {
    // Spaces pass through here for the loop below to turn into "+". A real plus is already "%2B"
    // by then, so the two stay apart: "a+b c" gives "a%2Bb+c".
    static const UrlAllowedCharacters kAllowed = UrlAllowedCharacters::unreserved().adding(" ");
    std::string escaped = percentEscape(text, kAllowed);
    for (char& c : escaped) {
        if (c == ' ') {
            c = '+';
        }
    }
    return escaped;
}

std::optional<std::string> formUrlDecode(std::string_view text) {
    return unescape(text, /*plusIsSpace=*/true);
}

} // namespace base
