/*
 * Builds cart lines in two starting states. The dictionary readers take each field from the key of
 * the same name, while init() makes a line whose fields are present but empty, reaching them
 * through the pointer table of textFields().
 */
#include "app/api/records/KVRCart3ItemInfo.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRCart3ItemInfo> KVRCart3ItemInfo::cart3ItemInfoWithDictionary(const base::Json& dict) {
    auto line = std::make_shared<KVRCart3ItemInfo>();
    // The result is never null: a value that is not an object gives a line with every field
    // missing, which differs from the empty texts of init().
    if (!dict.is_object()) {
        return line;
    }
    line->cart_item_id = api::readText(dict, "cart_item_id");
    line->product_id = api::readText(dict, "product_id");
    line->is_ambitus = api::readText(dict, "is_ambitus");
    line->product_name = api::readText(dict, "product_name");
    line->product_price = api::readText(dict, "product_price");
    line->special_price = api::readText(dict, "special_price");
    line->product_thumb_url = api::readText(dict, "product_thumb_url");
    line->color_id = api::readText(dict, "color_id");
    line->color_name = api::readText(dict, "color_name");
    line->size = api::readText(dict, "size");
    line->count = api::readText(dict, "count");
    line->lens_product_id = api::readText(dict, "lens_product_id");
    line->lens_product_name = api::readText(dict, "lens_product_name");
    line->p_lens_price = api::readText(dict, "p_lens_price");
    line->lens_thumb_url = api::readText(dict, "lens_thumb_url");
    line->optometry_id = api::readText(dict, "optometry_id");
    line->checked = api::readText(dict, "checked");
    line->frame_width = api::readText(dict, "frame_width");
    line->eye_examine_name = api::readText(dict, "eye_examine_name");
    line->activity_name = api::readText(dict, "activity_name");
    line->activity_id = api::readText(dict, "activity_id");
    line->use_special_price = api::readText(dict, "use_special_price");
    line->activity_tag = api::readText(dict, "activity_tag");
    return line;
}

std::shared_ptr<KVRCart3ItemInfo> KVRCart3ItemInfo::cart3ItemInfoWithStringDictionary(const base::Json& dict) {
    // The values are texts already; the same reading keeps them unchanged.
    return cart3ItemInfoWithDictionary(dict);
}

std::shared_ptr<KVRCart3ItemInfo> KVRCart3ItemInfo::init() {
    auto line = std::make_shared<KVRCart3ItemInfo>();
    // Assigning a string makes the optional hold a value, so code that starts from such a line can
    // read a field it has not yet set.
    for (auto* field : line->textFields()) *field = std::string();
    return line;
}

// The pointers lead into this very object, so they are valid only while it lives and must not be
// used for a copy. A new text field needs an entry here and a larger count, or init() leaves it
// missing. If the count grows without an entry, the last slot is a null pointer that init() would
// dereference.
std::array<std::optional<std::string>*, 23> KVRCart3ItemInfo::textFields() {
    return {&cart_item_id, &product_id, &is_ambitus, &product_name, &product_price, &special_price,
            &product_thumb_url, &color_id, &color_name, &size, &count, &lens_product_id,
            &lens_product_name, &p_lens_price, &lens_thumb_url, &optometry_id, &checked, &frame_width,
            &eye_examine_name, &activity_name, &activity_id, &use_special_price, &activity_tag};
}
