#include "tools/shop-server/DemoSecret.h"

#include <array>
#include <cstdint>
#include <random>

#include <openssl/rand.h>

std::string demoSecretName() {
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        // OpenSSL's generator could not be seeded: the kernel's source, which std::random_device reads on Linux.
        std::random_device device;
        for (auto& byte : bytes) byte = static_cast<unsigned char>(device());
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string name;
    name.reserve(bytes.size() * 2);
    for (const unsigned char byte : bytes) {
        name += kDigits[byte >> 4];
        name += kDigits[byte & 0x0F];
    }
    return name;
}
