#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include <unicode/unistr.h>

namespace base {

// UTF-8 to ICU's UTF-16 strings and back. ICU indexes with int32_t, so a text beyond 2 GB is read only up to that
// size.
inline icu::UnicodeString toUnicode(std::string_view text) {
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) text = text.substr(0, INT32_MAX);
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

inline std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace base
