/*
 * Declares a theme record of optional texts with its JSON factory.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"

// A theme tile of the theme list.
class KVRThemeMoreInfo {
public:
    static std::shared_ptr<KVRThemeMoreInfo> themeMoreInfoWithDictionary(const base::Json& dict);

    std::optional<std::string> image_url;
    // Kept as text, so a numeric id arrives in its text form.
    std::optional<std::string> theme_id;
    std::optional<std::string> theme_tittle;
};
