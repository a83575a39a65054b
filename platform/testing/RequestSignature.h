#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace testing {

// What the server concluded about a request's `secret_kvr` field.
enum class SignatureVerdict {
    Valid,     // decrypts to exactly the canonical text of the other fields
    Missing,   // no signature field, or an empty one
    Malformed, // not upper-case hex, not whole AES blocks, or does not decrypt under the key
    Mismatch,  // decrypts, but to a different text than the fields that arrived
};

const char* toString(SignatureVerdict verdict);

// The shop API's request signature, computed and checked the way the shop server does it: the fields other than
// the signature itself, sorted by name, joined as "key=value&key=value" with the values unescaped, encrypted with
// AES-256-ECB (PKCS#7) under the signing key and written as upper-case hex.
class RequestSignature {
public:
    static constexpr std::string_view fieldName = "secret_kvr";

    // Keys in ascending byte order (std::map's order), the signature field left out.
    static std::string canonicalText(const std::map<std::string, std::string>& fields);
    // Upper-case hex of the encrypted canonical text; nothing if encryption fails.
    static std::optional<std::string> sign(const std::map<std::string, std::string>& fields, std::string_view key);
    // Decrypts the received signature and compares it with the canonical text rebuilt from the received fields.
    static SignatureVerdict verify(const std::map<std::string, std::string>& fields, std::string_view key);
    // The first half of `verify`, which needs no field but the signature: the text a received signature was made
    // from, or nothing when it is missing or malformed (`verdict` then says which).
    static std::optional<std::string> open(std::string_view signature, std::string_view key, SignatureVerdict& verdict);
};

} // namespace testing
