#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"

// A product tile of the older price-tier home and its result lists; every field is text.
class KVRHomeInfo {
public:
    static std::shared_ptr<KVRHomeInfo> homeInfoWithDictionary(const base::Json& dict);

    std::optional<std::string> productId;
    std::optional<std::string> image;
    std::optional<std::string> title;
    std::optional<std::string> material;
    std::optional<std::string> glasslenss; // lens description
    std::optional<std::string> price;
    std::optional<std::string> sales;
    std::optional<std::string> inventory;
};
