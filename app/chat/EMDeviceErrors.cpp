/*
 * Looks up the key's localized text and packs it with the unchanged code and key.
 */
#include "app/chat/EMDeviceErrors.h"

#include "app/kit/KVRLocalizedStrings.h"

ui::Error EMDeviceErrors::make(int code, const std::string& key) {
    return ui::Error{KVRLocalizedStrings::text(key), code, key};
}
