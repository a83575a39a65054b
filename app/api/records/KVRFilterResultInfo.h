/*
 * Declares a record of four optional texts; id and price are text too, so arithmetic on them needs
 * a conversion first.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"

// A product of the filter results.
class KVRFilterResultInfo {
public:
    static std::shared_ptr<KVRFilterResultInfo> filterResultInfoWithDictionary(const base::Json& dict);

    std::optional<std::string> image_url;
    std::optional<std::string> product_id;
    std::optional<std::string> name;
    std::optional<std::string> price;
};
