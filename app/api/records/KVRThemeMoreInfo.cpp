/*
 * Copies the text keys of a theme entry into a new record.
 */
#include "app/api/records/KVRThemeMoreInfo.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRThemeMoreInfo> KVRThemeMoreInfo::themeMoreInfoWithDictionary(const base::Json& dict) {
    auto theme = std::make_shared<KVRThemeMoreInfo>();
    if (!dict.is_object()) {
        return theme;
    }
    theme->image_url = api::readText(dict, "image_url");
    theme->theme_id = api::readText(dict, "theme_id");
    // This literal is the wire key and has to match the reply letter for letter.
    theme->theme_tittle = api::readText(dict, "theme_tittle");
    return theme;
}
