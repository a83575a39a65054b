#pragma once

#include <algorithm>
#include <string_view>

namespace testing {

// HTTP's names and tokens compare without regard to ASCII case; `lower` is written in lower case.
inline bool equalsIgnoringCase(std::string_view text, std::string_view lower) {
    return std::equal(text.begin(), text.end(), lower.begin(), lower.end(),
                      [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
}

inline bool startsWithIgnoringCase(std::string_view text, std::string_view lower) {
    return text.size() >= lower.size() && equalsIgnoringCase(text.substr(0, lower.size()), lower);
}

} // namespace testing
