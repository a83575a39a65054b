#include "app/kit/KVRBuildSettings.h"

#include <cctype>
#include <cstdlib>

#ifndef KELVORA_CUSTOMER_HOTLINE_VALUE
#define KELVORA_CUSTOMER_HOTLINE_VALUE ""
#endif
#ifndef KELVORA_STATIC_WEB_HOST_VALUE
#define KELVORA_STATIC_WEB_HOST_VALUE "https://m.kelvora.example"
#endif

#ifndef KELVORA_WEB_COMMAND_HOSTS_VALUE
#define KELVORA_WEB_COMMAND_HOSTS_VALUE "m.kelvora.example"
#endif

#ifndef KELVORA_COURIER_TRACKING_HOST_VALUE
#define KELVORA_COURIER_TRACKING_HOST_VALUE "https://tracking.kelvora.example"
#endif

namespace {

std::string buildSettingOrOverride(const char* variable, const char* builtIn) {
    const char* overridden = std::getenv(variable);
    if (overridden != nullptr && *overridden != '\0') return overridden;
    return builtIn;
}

} // namespace

std::string KVRBuildSettings::customerHotline() {
    return buildSettingOrOverride(kHotlineVariable, KELVORA_CUSTOMER_HOTLINE_VALUE);
}

namespace {
std::string buildSettingHost(const char* variable, const char* builtIn) {
    std::string host = buildSettingOrOverride(variable, builtIn);
    if (host.find("://") == std::string::npos) host = "https://" + host;
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host;
}
} // namespace

std::string KVRBuildSettings::staticWebHost() {
    return buildSettingHost(kStaticWebHostVariable, KELVORA_STATIC_WEB_HOST_VALUE);
}

std::string KVRBuildSettings::courierTrackingHost() {
    return buildSettingHost(kCourierTrackingHostVariable, KELVORA_COURIER_TRACKING_HOST_VALUE);
}

std::string KVRBuildSettings::staticWebPage(const std::string& path) { return staticWebHost() + path; }

namespace {
std::vector<std::string> buildSettingHostList(const std::string& list) {
    std::vector<std::string> hosts;
    std::string current;
    for (char c : list + ",") {
        if (c == ',' || std::isspace(static_cast<unsigned char>(c))) {
            if (!current.empty()) hosts.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        }
    }
    return hosts;
}
} // namespace

std::vector<std::string> KVRBuildSettings::webCommandHosts() {
    return buildSettingHostList(buildSettingOrOverride(kWebCommandHostsVariable, KELVORA_WEB_COMMAND_HOSTS_VALUE));
}

std::vector<std::string> KVRBuildSettings::webCommandPlainHttpHosts() {
    const char* overridden = std::getenv(kWebCommandHostsVariable);
    if (overridden == nullptr) return {};
    std::vector<std::string> loopback;
    for (auto& host : buildSettingHostList(overridden)) {
        if (host == "127.0.0.1" || host == "localhost" || host == "::1" || host == "[::1]") loopback.push_back(host);
    }
    return loopback;
}
