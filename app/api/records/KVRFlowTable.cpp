/*
 * Builds one calendar day, the element type of the flowTable lists in KVRCheck and KVRMyWallet.
 */
#include "app/api/records/KVRFlowTable.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRFlowTable> KVRFlowTable::flowTableWithDictionary(const base::Json& dict) {
    auto day = std::make_shared<KVRFlowTable>();
    if (!dict.is_object()) {
        return day;
    }
    day->index = api::readDouble(dict, "index");
    // A value read as 1 or 2 gives true, 0 gives false.
    day->isChecked = api::readDouble(dict, "is_checked") != 0.0;
    return day;
}
