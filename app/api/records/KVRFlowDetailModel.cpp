/*
 * Reads one history line, mixing a floating-point time, whole-number counts and a text. The reply
 * keys lack the "flow" prefix of the members, so "count" fills flowCount and "total_count" fills
 * flowTotalCount.
 */
#include "app/api/records/KVRFlowDetailModel.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRFlowDetailModel> KVRFlowDetailModel::flowDetailWithDictionary(const base::Json& dict) {
    auto line = std::make_shared<KVRFlowDetailModel>();
    if (!dict.is_object()) {
        return line;
    }
    line->flowTime = api::readDouble(dict, "time");
    line->flowType = api::readInteger(dict, "type");
    line->flowAction = api::readText(dict, "action");
    line->flowCount = api::readInteger(dict, "count");
    line->flowTotalCount = api::readInteger(dict, "total_count");
    return line;
}
