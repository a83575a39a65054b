#include "platform/testing/RequestSignature.h"

#include <algorithm>

#include "platform/base/Crypto.h"

namespace testing {

namespace {
bool isUpperHex(std::string_view text) {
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
    const auto received = fields.find(std::string(fieldName));
    SignatureVerdict verdict = SignatureVerdict::Missing;
    const auto text = received == fields.end() ? std::nullopt : open(received->second, key, verdict);
    if (!text) return verdict;
    return *text == canonicalText(fields) ? SignatureVerdict::Valid : SignatureVerdict::Mismatch;
}

std::optional<std::string> RequestSignature::open(std::string_view signature, std::string_view key,
                                                  SignatureVerdict& verdict) {
    verdict = SignatureVerdict::Missing;
    if (signature.empty()) return std::nullopt;
    // The app always writes upper-case hex; lower-case or stray characters are a client fault worth reporting.
    verdict = SignatureVerdict::Malformed;
    if (!isUpperHex(signature)) return std::nullopt;
    auto cipher = base::crypto::fromHex(signature);
    if (!cipher || cipher->empty() || cipher->size() % 16 != 0) return std::nullopt;
    auto plain = base::crypto::aes256EcbDecrypt(*cipher, key);
    if (!plain) return std::nullopt;
    verdict = SignatureVerdict::Valid;
    return plain;
}

} // namespace testing
