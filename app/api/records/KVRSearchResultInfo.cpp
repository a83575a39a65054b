/*
 * Maps the text keys of a search hit onto a record that owns its strings.
 */
#include "app/api/records/KVRSearchResultInfo.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRSearchResultInfo> KVRSearchResultInfo::searchResultInfoWithDictionary(const base::Json& dict) {
    auto result = std::make_shared<KVRSearchResultInfo>();
    // The early return hands back a record with no field set, so the pointer is non-null either
    // way.
    if (!dict.is_object()) {
        return result;
    }
    result->image_url = api::readText(dict, "image_url");
    result->product_id = api::readText(dict, "product_id");
    result->product_name = api::readText(dict, "product_name");
    result->product_price = api::readText(dict, "product_price");
    return result;
}
