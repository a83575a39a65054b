/*
 * Copies four product fields from a reply into a new record under the same names; a reply that is
 * not an object gives a record whose fields have no value.
 */
#include "app/api/records/KVRFilterResultInfo.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRFilterResultInfo> KVRFilterResultInfo::filterResultInfoWithDictionary(const base::Json& dict) {
    auto result = std::make_shared<KVRFilterResultInfo>();
    if (!dict.is_object()) {
        return result;
    }
    result->image_url = api::readText(dict, "image_url");
    result->product_id = api::readText(dict, "product_id");
    result->name = api::readText(dict, "name");
    result->price = api::readText(dict, "price");
    return result;
}
