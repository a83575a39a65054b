/*
 * Holds a cart line as optional texts, so counts, prices and flags must be converted by whoever
 * calculates with them. Lines are reached through their merchant group, KVRCartItemsInfo.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"

// One line of the older cart model; every field is text.
class KVRCartItemInfo {
public:
    // Never returns null; a value that is not an object gives a line whose fields are all missing.
    static std::shared_ptr<KVRCartItemInfo> CartItemInfoWithDictionary(const base::Json& dict);

    std::optional<std::string> cart_item_id;
    std::optional<std::string> color_id;
    std::optional<std::string> color_name;
    std::optional<std::string> count;
    std::optional<std::string> eye_examine_id;
    std::optional<std::string> optometryId;
    std::optional<std::string> glass_lens_id;
    std::optional<std::string> glass_lens_name;
    std::optional<std::string> glass_lens_price;
    std::optional<std::string> lens_islens;
    std::optional<std::string> price;
    std::optional<std::string> product_id;
    std::optional<std::string> selected;
    std::optional<std::string> size;
    std::optional<std::string> thumb_url;
    std::optional<std::string> title;
};
