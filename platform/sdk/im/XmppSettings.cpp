/*
 * Fills the chat connection's settings from the environment, with build-time values as fallback,
 * and tells by the text alone, without a name lookup, whether a host is this machine.
 */
#include "platform/sdk/im/XmppSettings.h"

#include <arpa/inet.h>

#include <cstdlib>

#ifndef KELVORA_IM_HOST_VALUE
#define KELVORA_IM_HOST_VALUE "127.0.0.1"
#endif
#ifndef KELVORA_IM_PORT_VALUE
#define KELVORA_IM_PORT_VALUE 5222
#endif
#ifndef KELVORA_IM_DOMAIN_VALUE
#define KELVORA_IM_DOMAIN_VALUE "kelvora.test"
#endif

namespace sdk::im {

namespace {

std::string environment(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    // A variable set to an empty string counts as unset and gives the fallback.
    return value && *value ? std::string(value) : fallback;
}

} // namespace

XmppSettings XmppSettings::fromEnvironment() {
    XmppSettings settings;
    settings.host = environment("KELVORA_IM_HOST", KELVORA_IM_HOST_VALUE);
    settings.domain = environment("KELVORA_IM_DOMAIN", KELVORA_IM_DOMAIN_VALUE);
    settings.port = KELVORA_IM_PORT_VALUE;
    const std::string port = environment("KELVORA_IM_PORT", "");
    if (!port.empty()) {
        char* end = nullptr;
        const long parsed = std::strtol(port.c_str(), &end, 10);
        // The whole text must be a number from 1 to 65535: "5222x" stops at the x, so the build's
        // port stays.
        if (end && *end == '\0' && parsed > 0 && parsed <= 65535) settings.port = static_cast<int>(parsed);
    }
    settings.uploadService = environment("KELVORA_IM_UPLOAD_SERVICE", "");
    return settings;
}

bool XmppSettings::isLoopbackHost(const std::string& host) {
    if (host == "localhost") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

} // namespace sdk::im
