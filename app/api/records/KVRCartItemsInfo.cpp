/*
 * Reads one merchant group, its own fields as texts and its lines through KVRCartItemInfo. A value
 * that is not an object still gives a group, but one without a line list, so check items before
 * walking it.
 */
#include "app/api/records/KVRCartItemsInfo.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRCartItemsInfo> KVRCartItemsInfo::CartItemsInfoWithDictionary(const base::Json& dict) {
    auto group = std::make_shared<KVRCartItemsInfo>();
    if (!dict.is_object()) {
        return group;
    }
    group->merchant_id = api::readText(dict, "merchant_id");
    group->merchant_name = api::readText(dict, "merchant_name");
    group->selected = api::readText(dict, "selected");
    group->delivery_fee = api::readText(dict, "delivery_fee");
    group->comment = api::readText(dict, "comment");
    group->items = api::readList(dict, "items", &KVRCartItemInfo::CartItemInfoWithDictionary);
    return group;
}
