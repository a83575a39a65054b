/*
 * Encrypts and decrypts byte strings with AES-256 in ECB mode, computes MD5 digests and converts
 * bytes to and from hex text. Both cipher directions run through runCipher, which builds the
 * 32-byte key and uses the cipher fetched for the process; md5 uses the fetched digest likewise.
 * Each call makes its own context, so the two fetched algorithms are the only state that calls
 * share. Calling prepare first is optional, because whichever call needs an algorithm first
 * fetches it.
 */
#include "platform/base/Crypto.h"

#include "platform/base/HexDigits.h"
#include <openssl/evp.h>

#include <array>
#include <climits>
#include <memory>

namespace base::crypto {

namespace {

constexpr std::size_t kKeyLength = 32;
constexpr std::size_t kBlockLength = 16;

// Lets unique_ptr free the context on each early return of runCipher.
struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextDeleter>;

// The key text's first 32 bytes; a shorter key is filled up with zero bytes.
std::array<unsigned char, kKeyLength> keyBytes(std::string_view key) {
    // The braces zero the array, so bytes past the copied ones are the filling: a 5-byte key
    // leaves 27 zero bytes.
    std::array<unsigned char, kKeyLength> bytes{};
    const std::size_t count = std::min(key.size(), kKeyLength);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<unsigned char>(key[i]);
    }
    return bytes;
}

// The algorithms, fetched from OpenSSL's providers once for the process: fetching is slow, and the old-style
// EVP_aes_256_ecb() and EVP_md5() fetch again at every use. Never freed: they live as long as the process.
const EVP_CIPHER* aes256Ecb() {
    // Initialization of a local static runs once even when several threads arrive together. A
    // failed fetch leaves null, which is kept too, so later calls fail instead of trying again.
    static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-ECB", nullptr);
    return cipher;
}

const EVP_MD* md5Digest() {
    static EVP_MD* const digest = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return digest;
}

} // namespace

// The results are ignored here; a failed fetch shows later, as an empty result from the call that
// needs the algorithm.
void prepare() {
    aes256Ecb();
    md5Digest();
}

namespace {

// One pass of AES-256-ECB with PKCS#7 padding in either direction.
std::optional<std::string> runCipher(std::string_view input, std::string_view key, bool encrypt) {
    // EVP takes int lengths; anything that large is not a sensible message.
    if (input.size() > static_cast<std::size_t>(INT_MAX) - kBlockLength) {
        return std::nullopt;
    }
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context) {
        return std::nullopt;
    }
    const auto keyData = keyBytes(key);
    const EVP_CIPHER* cipher = aes256Ecb();
    if (!cipher || EVP_CipherInit_ex(context.get(), cipher, nullptr, keyData.data(), nullptr, encrypt ? 1 : 0) != 1) {
        return std::nullopt;
    }
    // One spare block is enough for either direction: padding adds 1 to 16 bytes, so 16 bytes of
    // plaintext become 32.
    std::string output(input.size() + kBlockLength, '\0');
    auto* out = reinterpret_cast<unsigned char*>(output.data());
    int written = 0;
    if (EVP_CipherUpdate(context.get(), out, &written, reinterpret_cast<const unsigned char*>(input.data()),
                         static_cast<int>(input.size())) != 1) {
        return std::nullopt;
    }
    int finalWritten = 0;
    // Continues right behind what the update wrote. When encrypting, this emits the last, padded
    // block; when decrypting, it checks and strips the padding and fails if that is malformed,
    // which is how a wrong key usually shows.
    if (EVP_CipherFinal_ex(context.get(), out + written, &finalWritten) != 1) {
        return std::nullopt;
    }
    // Cuts the buffer to the bytes produced: 5 bytes of plaintext get a 21-byte buffer, the update
    // writes 0, the final step 16, and 16 remain.
    output.resize(static_cast<std::size_t>(written) + static_cast<std::size_t>(finalWritten));
    return output;
}


} // namespace

std::optional<std::string> aes256EcbEncrypt(std::string_view plaintext, std::string_view key) {
    return runCipher(plaintext, key, true);
}

std::optional<std::string> aes256EcbDecrypt(std::string_view ciphertext, std::string_view key) {
    // ECB ciphertext is whole blocks, at least one (the padding block).
    if (ciphertext.empty() || ciphertext.size() % kBlockLength != 0) {
        return std::nullopt;
    }
    return runCipher(ciphertext, key, false);
}

std::string md5(std::string_view data) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    DigestContext context(EVP_MD_CTX_new());
    const EVP_MD* digestType = md5Digest();
    if (!context || !digestType || EVP_DigestInit_ex(context.get(), digestType, nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), data.data(), data.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1) {
        // An empty string marks failure, which cannot be mistaken for a digest, as those have 16
        // bytes even for empty input.
        return {};
    }
    return std::string(reinterpret_cast<const char*>(digest.data()), length);
}

std::string hexUpper(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        // Plain char may be signed, and a negative value would index before the digit table. As
        // unsigned, 0xAB splits into 10 and 11, giving "AB".
        const auto value = static_cast<unsigned char>(byte);
        hex.push_back(kDigits[value >> 4]);
        hex.push_back(kDigits[value & 0x0F]);
    }
    return hex;
}

std::optional<std::string> fromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexDigitValue(hex[i]);
        const int low = hexDigitValue(hex[i + 1]);
        // One bad digit discards the whole result, while empty text passes through the loop
        // untouched and gives an empty string rather than nothing.
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<char>((high << 4) | low));
    }
    return bytes;
}

} // namespace base::crypto
