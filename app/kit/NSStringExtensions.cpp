#include "app/kit/NSStringExtensions.h"

#include "platform/base/Crypto.h"
#include "platform/base/UrlEscaping.h"
#include "platform/base/Utf16Text.h"

std::optional<std::string> NSStringExtensions::MD5String(std::string_view text) {
    if (text.empty()) return std::nullopt;
    return base::lowercase(base::crypto::hexUpper(base::crypto::md5(text)));
}

std::string NSStringExtensions::urlEncodeString(std::string_view text) {
    return base::percentEscape(text, base::UrlAllowedCharacters::legalInUrl());
}
