#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Json.h"

// The main bundle's Info values and its JSON and property-list resource files.
struct NSBundleExtentions {
    static std::optional<std::string> bundleIdentifier();
    static std::optional<std::string> bundleName();
    static std::optional<std::string> bundleDisplayName();
    static std::optional<std::string> bundleVersion(); // CFBundleShortVersionString
    // The parsed contents of a ".json" (array or object at the top) or ".plist" resource named with its
    // extension; nothing for a missing, unreadable or malformed file or another extension.
    static std::optional<base::Json> objectFromFile(std::string_view fileName);
};
