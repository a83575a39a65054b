#include "app/kit/KVRBuildSettings.h"

#include <cstdlib>

#ifndef KELVORA_CUSTOMER_HOTLINE_VALUE
#define KELVORA_CUSTOMER_HOTLINE_VALUE ""
#endif
#ifndef KELVORA_STATIC_WEB_HOST_VALUE
#define KELVORA_STATIC_WEB_HOST_VALUE "https://m.kelvora.example"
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

std::string KVRBuildSettings::staticWebHost() {
    std::string host = buildSettingOrOverride(kStaticWebHostVariable, KELVORA_STATIC_WEB_HOST_VALUE);
    if (host.find("://") == std::string::npos) host = "https://" + host;
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host;
}

std::string KVRBuildSettings::staticWebPage(const std::string& path) { return staticWebHost() + path; }
