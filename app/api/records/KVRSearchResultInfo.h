/*
 * Declares a plain record of optional texts and the factory that fills it from a JSON dictionary.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"

// A product of the keyword-search results.
class KVRSearchResultInfo {
public:
    static std::shared_ptr<KVRSearchResultInfo> searchResultInfoWithDictionary(const base::Json& dict);

    std::optional<std::string> image_url;
    std::optional<std::string> product_id;
    std::optional<std::string> product_name;
    // A price sent as a number arrives here in text form.
    std::optional<std::string> product_price;
};
