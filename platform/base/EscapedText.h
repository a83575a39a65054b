#pragma once

#include <cstddef>
#include <string_view>

#include "platform/base/HexDigits.h"

namespace base {

// Reads a logged text one character at a time as it reads with its escapes undone, however deeply they are nested:
// a log may hold JSON inside a JSON string inside a form value, so that a slash is written "/", "\/", "\\\/",
// "\u002F", "%2F" or "%252F", and a quote '"', '\"' or "\u0022". The maskers of logged text read through it, so
// that an address or a key-value pair is found whatever its escaping. It only reads; the text is never rewritten.
class EscapedText {
public:
    struct Character {
        char value;       // the character it stands for (see at())
        std::size_t size; // how many bytes of the text it takes, at least 1
    };

    // Stands for an escaped character beyond ASCII: neither a separator nor part of a key.
    static constexpr char kOtherCharacter = static_cast<char>(0x80);

    // The character at `at` (< text.size()):
    // - backslashes followed by "/", a quote, "uXXXX" or a letter of a JSON escape ("n", "t" …) stand for that
    //   character ("\u00XX" for an ASCII one, kOtherCharacter beyond); backslashes followed by anything else stand
    //   for one backslash;
    // - "%XX" (also "%25XX" for a percent sign escaped again) stands for one of "/:?#@&=" when it encodes one, and
    //   for a plain '%' otherwise, so that an escaped blank or quote inside an address never ends it;
    // - any other byte stands for itself.
    static Character at(std::string_view text, std::size_t at) {
        const char c = text[at];
        if (c == '\\') return afterBackslashes(text, at);
        if (c == '%') return afterPercent(text, at);
        return {c, 1};
    }

private:
    static Character afterBackslashes(std::string_view text, std::size_t at) {
        std::size_t next = at;
        while (next < text.size() && text[next] == '\\') ++next;
        const std::size_t run = next - at;
        if (next == text.size()) return {'\\', run};
        switch (text[next]) {
        case '/': return {'/', run + 1};
        case '"': return {'"', run + 1};
        case '\'': return {'\'', run + 1};
        case 'n': return {'\n', run + 1};
        case 'r': return {'\r', run + 1};
        case 't': return {'\t', run + 1};
        case 'b': return {'\b', run + 1};
        case 'f': return {'\f', run + 1};
        case 'u': {
            if (next + 5 > text.size()) break;
            int code = 0;
            for (std::size_t i = next + 1; i < next + 5; ++i) {
                const int digit = hexDigitValue(text[i]);
                if (digit < 0) return {'\\', run};
                code = code * 16 + digit;
            }
            return {code < 0x80 ? static_cast<char>(code) : kOtherCharacter, run + 5};
        }
        default: break;
        }
        return {'\\', run};
    }

    static Character afterPercent(std::string_view text, std::size_t at) {
        std::size_t next = at + 1;
        auto hexPairAt = [&text](std::size_t i) {
            return i + 2 <= text.size() && hexDigitValue(text[i]) >= 0 && hexDigitValue(text[i + 1]) >= 0;
        };
        if (!hexPairAt(next)) return {'%', 1};
        // "%25" is the percent sign itself, escaped once more for each level of nesting.
        while (text[next] == '2' && text[next + 1] == '5' && hexPairAt(next + 2)) next += 2;
        const char decoded = static_cast<char>(hexDigitValue(text[next]) * 16 + hexDigitValue(text[next + 1]));
        const std::size_t size = next + 2 - at;
        switch (decoded) {
        case '/':
        case ':':
        case '?':
        case '#':
        case '@':
        case '&':
        case '=': return {decoded, size};
        default: return {'%', size};
        }
    }
};

} // namespace base
