/*
 * Reads the vendor identifier on first use and keeps it in a function-local static, which both
 * methods reach under one mutex.
 */
#include "app/kit/UIDeviceExtensions.h"

#include <mutex>
#include <optional>

#include "platform/base/DeviceIdentifiers.h"

namespace {
std::mutex& keptLock() {
    static std::mutex mutex;
    return mutex;
}
std::optional<std::string>& keptIdentifier() {
    static std::optional<std::string> identifier;
    return identifier;
}
} // namespace

std::string UIDeviceExtensions::uniqueIdentifier() {
    // Held across test, read and copy, so two first callers cannot both fetch, and a reset cannot
    // clear the value while it is being returned.
    std::lock_guard guard(keptLock());
    auto& kept = keptIdentifier();
    if (!kept) kept = base::DeviceIdentifiers::identifierForVendor();
    return *kept;
}

void UIDeviceExtensions::resetForTesting() {
    std::lock_guard guard(keptLock());
    keptIdentifier().reset();
}
