#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "app/api/records/KVRCart3ItemInfo.h"

// The cart of the cart tab: totals as texts and its lines. A reply that is not a dictionary gives no line list
// at all; otherwise the list is never missing.
class KVRCart3Info {
public:
    static std::shared_ptr<KVRCart3Info> CartInfo3WithDictionary(const base::Json& dict);

    std::optional<std::string> delivery_fee;
    std::optional<std::string> total_count;
    std::optional<std::string> total_price;
    std::optional<std::string> total_special_price; // total at activity prices
    std::optional<std::vector<std::shared_ptr<KVRCart3ItemInfo>>> cart_items;
};
