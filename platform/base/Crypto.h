#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace base::crypto {

// AES-256 in ECB mode with PKCS#7 padding (OpenSSL EVP). The key's first 32 bytes are used; a shorter key is
// padded with zero bytes. Results and inputs are raw bytes; nothing on failure.
std::optional<std::string> aes256EcbEncrypt(std::string_view plaintext, std::string_view key);
std::optional<std::string> aes256EcbDecrypt(std::string_view ciphertext, std::string_view key);

// The 16 raw bytes of the MD5 digest.
std::string md5(std::string_view data);

// Fetches the algorithms above from OpenSSL (loading its configuration the first time): the set-up the first
// encryption or digest would otherwise wait for. Any thread; a program calls it on one of its own while it starts.
void prepare();

// Upper-case hex, two characters per byte, no separators ("" for no bytes).
std::string hexUpper(std::string_view bytes);
// Raw bytes from hex text of either case; nothing for an odd length or a non-hex character.
std::optional<std::string> fromHex(std::string_view hex);

} // namespace base::crypto
