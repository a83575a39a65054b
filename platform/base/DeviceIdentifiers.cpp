#include "platform/base/DeviceIdentifiers.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <random>

#include <nlohmann/json.hpp>
#include <sys/random.h>

#include "platform/base/AtomicFile.h"
#include "platform/base/Json.h"
#include "platform/base/Sandbox.h"

namespace base {

namespace {

constexpr const char* kFileName = "device-identifiers.json";
constexpr const char* kVendorKey = "identifierForVendor";
constexpr const char* kAdvertisingKey = "advertisingIdentifier";

struct KeptIdentifiers {
    std::filesystem::path file; // the file they were read from; another home means reading again
    std::string vendor;
    std::string advertising;
};

std::mutex& lock() {
    static std::mutex mutex;
    return mutex;
}

KeptIdentifiers& kept() {
    static KeptIdentifiers identifiers;
    return identifiers;
}

// Reads the identifiers of the current home, making and storing any that are missing or unreadable.
const KeptIdentifiers& identifiersLocked() {
    const auto file = sandbox::preferences() / kFileName;
    KeptIdentifiers& current = kept();
    if (current.file == file && !current.vendor.empty()) return current;

    current = KeptIdentifiers{file, {}, {}};
    if (auto bytes = AtomicFile::read(file, 64 * 1024)) {
        auto stored = parseJson(*bytes);
        if (stored && stored->is_object()) {
            auto text = [&stored](const char* key) {
                auto found = stored->find(key);
                return found != stored->end() && found->is_string() ? found->get<std::string>() : std::string();
            };
            current.vendor = text(kVendorKey);
            current.advertising = text(kAdvertisingKey);
        }
    }
    bool changed = false;
    if (!DeviceIdentifiers::isUuidText(current.vendor)) {
        current.vendor = DeviceIdentifiers::newUuidText();
        changed = true;
    }
    if (!DeviceIdentifiers::isUuidText(current.advertising)) {
        current.advertising = DeviceIdentifiers::newUuidText();
        changed = true;
    }
    // A failed write only means the next launch makes new identifiers, as after a reinstall.
    if (changed) {
        AtomicFile::write(file, writeJson(Json{{kVendorKey, current.vendor}, {kAdvertisingKey, current.advertising}}));
    }
    return current;
}

} // namespace

std::string DeviceIdentifiers::identifierForVendor() {
    std::lock_guard guard(lock());
    return identifiersLocked().vendor;
}

std::string DeviceIdentifiers::advertisingIdentifier() {
    std::lock_guard guard(lock());
    return identifiersLocked().advertising;
}

std::string DeviceIdentifiers::newUuidText() {
    std::array<std::uint8_t, 16> bytes{};
    // The kernel's generator: an identifier needs to be unique, not secret, and a first launch need not set up
    // OpenSSL's (its seeding and configuration file) for two of them.
    if (getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        std::random_device device;
        for (auto& byte : bytes) byte = static_cast<std::uint8_t>(device());
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0x0F];
    }
    return text;
}

bool DeviceIdentifiers::isUuidText(const std::string& text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

} // namespace base
