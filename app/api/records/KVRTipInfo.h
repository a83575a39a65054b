#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"

// A product suggestion tile; every field is text.
class KVRTipInfo {
public:
    static std::shared_ptr<KVRTipInfo> TipInfoWithDictionary(const base::Json& dict);

    std::optional<std::string> ad_word; // advertising words
    std::optional<std::string> delivery_fee;
    std::optional<std::string> image_url;
    std::optional<std::string> name;
    std::optional<std::string> price;
    std::optional<std::string> product_id;
    std::optional<std::string> sales_month; // sales of the month
};
