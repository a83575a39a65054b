#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "app/api/records/KVRCartItemInfo.h"

// The lines of one merchant in the older cart model.
class KVRCartItemsInfo {
public:
    static std::shared_ptr<KVRCartItemsInfo> CartItemsInfoWithDictionary(const base::Json& dict);

    std::optional<std::string> merchant_id;
    std::optional<std::string> merchant_name;
    std::optional<std::string> selected;
    std::optional<std::string> delivery_fee;
    std::optional<std::string> comment;
    // Empty when "items" is absent, null or not a list.
    std::optional<std::vector<std::shared_ptr<KVRCartItemInfo>>> items;
};
