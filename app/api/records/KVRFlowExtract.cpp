/*
 * Reads a single text; "flow" is not a number here, unlike in KVRCheck and KVRMyWallet, which read
 * integers.
 */
#include "app/api/records/KVRFlowExtract.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRFlowExtract> KVRFlowExtract::flowExtractWithDictionary(const base::Json& dict) {
    auto extract = std::make_shared<KVRFlowExtract>();
    if (!dict.is_object()) {
        return extract;
    }
    extract->flow = api::readText(dict, "flow");
    return extract;
}
