/*
 * Reads one line of a merchant group from its dictionary, taking the values as texts without
 * judging or combining them. KVRCartItemsInfo passes this reader to its list reading.
 */
#include "app/api/records/KVRCartItemInfo.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRCartItemInfo> KVRCartItemInfo::CartItemInfoWithDictionary(const base::Json& dict) {
    auto line = std::make_shared<KVRCartItemInfo>();
    // Leaves before any lookup, so the line comes back with all fields missing and is never null.
    if (!dict.is_object()) {
        return line;
    }
    line->cart_item_id = api::readText(dict, "cart_item_id");
    line->color_id = api::readText(dict, "color_id");
    line->color_name = api::readText(dict, "color_name");
    line->count = api::readText(dict, "count");
    line->eye_examine_id = api::readText(dict, "eye_examine_id");
    // The one field whose name differs from its wire key; the others match theirs letter for
    // letter.
    line->optometryId = api::readText(dict, "optometry_id");
    line->glass_lens_id = api::readText(dict, "glass_lens_id");
    line->glass_lens_name = api::readText(dict, "glass_lens_name");
    line->glass_lens_price = api::readText(dict, "glass_lens_price");
    line->lens_islens = api::readText(dict, "lens_islens");
    line->price = api::readText(dict, "price");
    line->product_id = api::readText(dict, "product_id");
    line->selected = api::readText(dict, "selected");
    line->size = api::readText(dict, "size");
    line->thumb_url = api::readText(dict, "thumb_url");
    line->title = api::readText(dict, "title");
    return line;
}
