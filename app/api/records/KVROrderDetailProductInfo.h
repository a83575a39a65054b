/*
 * Declares a display record for one ordered product and its lens, filled by a static factory and
 * made up of optional texts alone.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"

// One product line of the order detail.
class KVROrderDetailProductInfo {
public:
    static std::shared_ptr<KVROrderDetailProductInfo> orderDetailProductInfoWithDictionary(const base::Json& dict);

    std::optional<std::string> glass_lenss; // lens description
    // Kept as text, like product_price, so any sum needs parsing first.
    std::optional<std::string> glass_price;
    std::optional<std::string> lens_thumb_url;
    std::optional<std::string> product_image_url;
    std::optional<std::string> product_name;
    std::optional<std::string> product_price;
};
