/*
 * Reads one function tile from a dictionary into three optional texts, the id included.
 */
#include "app/api/records/KVRPDHMoreInfo.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRPDHMoreInfo> KVRPDHMoreInfo::pdhMoreInfoWithDictionary(const base::Json& dict) {
    auto function = std::make_shared<KVRPDHMoreInfo>();
    // A non-object gives a tile with no texts, not a null pointer.
    if (!dict.is_object()) {
        return function;
    }
    function->image_url = api::readText(dict, "image_url");
    function->function_id = api::readText(dict, "function_id");
    function->function_tittle = api::readText(dict, "function_tittle");
    return function;
}
