#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"

// One cart line. Every field is text: flags are "1" and "0", counts and prices decimal texts. Besides cart
// replies, the product pages build a line from a dictionary of texts for buying at once, and the checkout screen
// starts its display lines from `init()`.
class KVRCart3ItemInfo {
public:
    // A line of a cart reply.
    static std::shared_ptr<KVRCart3ItemInfo> cart3ItemInfoWithDictionary(const base::Json& dict);
    // A line from a dictionary whose values are already texts.
    static std::shared_ptr<KVRCart3ItemInfo> cart3ItemInfoWithStringDictionary(const base::Json& dict);
    // A line whose 23 fields are all the empty text "" (present, not missing).
    static std::shared_ptr<KVRCart3ItemInfo> init();

    std::optional<std::string> cart_item_id; // the line's id in the server's cart
    std::optional<std::string> product_id;
    std::optional<std::string> is_ambitus; // "1" for a glasses frame, "0" for an accessory
    std::optional<std::string> product_name;
    std::optional<std::string> product_price;
    std::optional<std::string> special_price; // activity price
    std::optional<std::string> product_thumb_url;
    std::optional<std::string> color_id;
    std::optional<std::string> color_name;
    std::optional<std::string> size;
    std::optional<std::string> count;
    std::optional<std::string> lens_product_id; // chosen lens
    std::optional<std::string> lens_product_name;
    std::optional<std::string> p_lens_price; // lens price
    std::optional<std::string> lens_thumb_url;
    std::optional<std::string> optometry_id; // prescription record id
    std::optional<std::string> checked; // "1" when the line is selected in the cart
    std::optional<std::string> frame_width;
    std::optional<std::string> eye_examine_name; // prescription name
    std::optional<std::string> activity_name;
    std::optional<std::string> activity_id;
    std::optional<std::string> use_special_price; // "1" when the activity price applies
    std::optional<std::string> activity_tag;

private:
    std::array<std::optional<std::string>*, 23> textFields();
};
