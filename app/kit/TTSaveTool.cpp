/*
 * Stores and reads single JSON values in the standard user defaults, synchronizing after each
 * change.
 */
#include "app/kit/TTSaveTool.h"

#include <nlohmann/json.hpp>

#include "platform/base/UserDefaults.h"

void TTSaveTool::setObject(const base::Json& value, std::string_view key) {
    auto& defaults = base::UserDefaults::standard();
    // Null means removal, so a null is never stored as a value.
    if (value.is_null()) {
        defaults.removeObjectForKey(key);
    } else {
        defaults.setObject(value, key);
    }
    defaults.synchronize();
}

std::optional<base::Json> TTSaveTool::objectForKey(std::string_view key) {
    return base::UserDefaults::standard().objectForKey(key);
}
