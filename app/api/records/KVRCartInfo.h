#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "app/api/records/KVRCartItemsInfo.h"

// The older cart model: totals and the lines grouped by merchant. Built from a cart dictionary, or from the bare
// array of merchant groups (then without totals).
class KVRCartInfo {
public:
    // Anything but a dictionary gives an empty cart without a group list.
    static std::shared_ptr<KVRCartInfo> CartInfoWithDictionary(const base::Json& dict);
    // Anything but an array gives an empty cart without a group list.
    static std::shared_ptr<KVRCartInfo> CartInfoWithArray(const base::Json& array);

    std::optional<std::string> delivery_fee;
    std::optional<std::string> total_count;
    std::optional<std::string> total_price;
    // Empty when "cart_items" is absent, null or not a list.
    std::optional<std::vector<std::shared_ptr<KVRCartItemsInfo>>> cart_items;
};
