/*
 * Declares a small record of optional texts for one tile, filled by its static factory and not
 * archivable by itself.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"

// A function tile of the function market.
class KVRPDHMoreInfo {
public:
    static std::shared_ptr<KVRPDHMoreInfo> pdhMoreInfoWithDictionary(const base::Json& dict);

    std::optional<std::string> image_url;
    std::optional<std::string> function_id;
    std::optional<std::string> function_tittle;
};
