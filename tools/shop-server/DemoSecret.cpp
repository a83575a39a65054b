#include "tools/shop-server/DemoSecret.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <openssl/rand.h>

std::vector<unsigned char> demoSecretBytes(std::size_t count) {
    // OpenSSL's generator, else straight from the kernel's source; a shop that can get neither stops rather than hand
    // out a guessable value.
    std::vector<unsigned char> bytes(count);
    if (bytes.empty() || RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) == 1) return bytes;
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got > 0) {
            filled += static_cast<std::size_t>(got);
        } else if (got < 0 && errno != EINTR) {
            std::abort();
        }
    }
    return bytes;
}

std::string demoSecretName() { return demoHex(demoSecretBytes(16)); }

std::string demoHex(std::span<const unsigned char> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const unsigned char byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}
