#include "platform/testing/RequestSignature.h"

#include <algorithm>

#include "platform/base/Crypto.h"

namespace testing {

namespace {
bool isUpperHex(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}
} // namespace

const char* toString(SignatureVerdict verdict) {
    switch (verdict) {
    case SignatureVerdict::Valid: return "valid";
    case SignatureVerdict::Missing: return "missing";
    case SignatureVerdict::Malformed: return "malformed";
    case SignatureVerdict::Mismatch: return "mismatch";
    }
    return "unknown";
}

std::string RequestSignature::canonicalText(const std::map<std::string, std::string>& fields) {
    std::string text;
    for (const auto& [key, value] : fields) {
        if (key == fieldName) continue;
        if (!text.empty()) text += '&';
        text += key;
        text += '=';
        text += value;
    }
    return text;
}

std::optional<std::string> RequestSignature::sign(const std::map<std::string, std::string>& fields,
                                                  std::string_view key) {
    auto cipher = base::crypto::aes256EcbEncrypt(canonicalText(fields), key);
    if (!cipher) return std::nullopt;
    return base::crypto::hexUpper(*cipher);
}

SignatureVerdict RequestSignature::verify(const std::map<std::string, std::string>& fields, std::string_view key) {
    auto received = fields.find(std::string(fieldName));
    if (received == fields.end() || received->second.empty()) return SignatureVerdict::Missing;

    // The app always writes upper-case hex; lower-case or stray characters are a client fault worth reporting.
    if (!isUpperHex(received->second)) return SignatureVerdict::Malformed;
    auto cipher = base::crypto::fromHex(received->second);
    if (!cipher || cipher->empty() || cipher->size() % 16 != 0) return SignatureVerdict::Malformed;
    auto plain = base::crypto::aes256EcbDecrypt(*cipher, key);
    if (!plain) return SignatureVerdict::Malformed;
    return *plain == canonicalText(fields) ? SignatureVerdict::Valid : SignatureVerdict::Mismatch;
}

} // namespace testing
