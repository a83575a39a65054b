#include "app/launch/KVRProgramHelp.h"

#include <string_view>
#include <utility>

#include "app/account/KVRWeChatConfig.h"
#include "app/kit/KVRBuildSettings.h"
#include "app/kit/TTLocationService.h"
#include "app/launch/KVRAppServices.h"

std::string KVRProgramHelp::environment() {
    // Each variable the program, its libraries and its platform read, with what it sets; where it replaces a
    // setting the build fixed, that is said.
    const std::pair<std::string_view, std::string_view> variables[] = {
        {"KELVORA_API_BASE_URL", "the shop API's base URL (instead of the build's)"},
        {"KELVORA_REQUEST_DEADLINE", "the longest time in seconds a shop request may take in all (default 60)"},
        {"KELVORA_HOME", "the app's home: Documents/, Library/, tmp/ (default ~/.local/share/kelvora)"},
        {"KELVORA_RESOURCES", "where the app's resources are (default: beside the program, else the sources)"},
        {"KELVORA_IM_HOST", "the chat server's host (default 127.0.0.1)"},
        {"KELVORA_IM_PORT", "the chat server's port (default 5222)"},
        {"KELVORA_IM_DOMAIN", "the chat service's domain (default kelvora.test)"},
        {"KELVORA_IM_UPLOAD_SERVICE", "the chat server's file-upload service (default: asked of the server)"},
        {KVRBuildSettings::kWebCommandHostsVariable,
         "hosts whose https pages may open app screens (loopback ones over http too)"},
        {KVRBuildSettings::kStaticWebHostVariable, "the host of the shop's own web pages (instead of the build's)"},
        {KVRBuildSettings::kCourierTrackingHostVariable, "the host of the courier's parcel-tracking pages"},
        {KVRBuildSettings::kHotlineVariable, "the customer hotline the product pages dial"},
        {KVRWeChatConfig::kOAuthBaseUrlVariable, "WeChat's sign-in (OAuth) service (instead of the build's)"},
        {TTLocationService::kGeocoderBaseUrlVariable,
         "the map service giving positions their street address (instead of the build's)"},
        {KVRAppServices::kDevicePositionVariable,
         "\"LAT,LON\", where the device says it is (none without it: map screens wait)"},
        {"HOME", "the user's home, which holds the app's home unless KELVORA_HOME is set"},
        {"DISPLAY, WAYLAND_DISPLAY", "the display of the window; without one the app runs headless"},
    };
    std::string text = "Environment:\n";
    for (const auto& [name, meaning] : variables) {
        constexpr std::size_t kNameColumn = 31;
        text += "  " + std::string(name);
        text += name.size() < kNameColumn ? std::string(kNameColumn - name.size(), ' ') : std::string("\n") + std::string(kNameColumn + 2, ' ');
        text += std::string(meaning) + "\n";
    }
    text += "\nExit status: 0 when the app ends (or a script passes), 1 when a script step fails, 2 for a command\n"
            "line or script file that cannot be used.\n";
    return text;
}
