#pragma once

#include <string>
#include <vector>

// Shop settings fixed when the app is built, each with an environment variable that overrides it for tests and
// local runs: the customer hotline the product pages dial and the host of the shop's static web pages.
class KVRBuildSettings {
public:
    static constexpr const char* kHotlineVariable = "KELVORA_CUSTOMER_HOTLINE";
    static constexpr const char* kStaticWebHostVariable = "KELVORA_STATIC_WEB_HOST";
    static constexpr const char* kCourierTrackingHostVariable = "KELVORA_COURIER_TRACKING_HOST";
    static constexpr const char* kWebCommandHostsVariable = "KELVORA_WEB_COMMAND_HOSTS";

    // $KELVORA_CUSTOMER_HOTLINE when set and not empty, else the build's number.
    static std::string customerHotline();
    // Scheme and host without a trailing "/", e.g. "https://m.kelvora.example": $KELVORA_STATIC_WEB_HOST when set
    // and not empty, else the build's host. A host given without a scheme is reached over https.
    static std::string staticWebHost();
    // Scheme and host of the outside courier-tracking pages, the same way: https when no scheme is given.
    static std::string courierTrackingHost();
    // The host names (lower case, no scheme or port) whose pages may ask the app for native screens through the web
    // page's command bridge: $KELVORA_WEB_COMMAND_HOSTS when set and not empty, else the build's list; names are
    // separated by commas or blanks.
    static std::vector<std::string> webCommandHosts();
    // The hosts whose plain http pages may use that bridge too: only loopback names ("127.0.0.1", "localhost",
    // "::1") listed in $KELVORA_WEB_COMMAND_HOSTS, so a local demo shop can be tried; the build's own list never
    // allows http.
    static std::vector<std::string> webCommandPlainHttpHosts();
    // The static page at `path` (which starts with "/") on that host.
    static std::string staticWebPage(const std::string& path);
};
