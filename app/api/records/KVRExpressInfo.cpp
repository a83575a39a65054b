/*
 * Reads courier and waybill as texts but leaves the tracking entries as JSON.
 */
#include "app/api/records/KVRExpressInfo.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRExpressInfo> KVRExpressInfo::expressInfoWithDictionary(const base::Json& dict) {
    auto express = std::make_shared<KVRExpressInfo>();
    if (!dict.is_object()) {
        return express;
    }
    express->company = api::readText(dict, "company");
    express->logistic_no = api::readText(dict, "logistic_no");
    // No KVRExpressContentInfo is built here; whoever needs typed entries has to convert them.
    express->infos = api::readJson(dict, "infos");
    return express;
}
