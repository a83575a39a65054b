#pragma once

#include <string>
#include <string_view>

// Form-style escaping of a parameter value: a space becomes "+", letters, digits and "-._~" stay, every other
// UTF-8 byte becomes "%XX".
struct NSStringURLEncoding {
    static std::string URLEncodedString(std::string_view text);
};
