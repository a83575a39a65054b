/*
 * Reads one tracking entry as two texts; input that is not an object gives an entry with neither
 * text, not a null pointer.
 */
#include "app/api/records/KVRExpressContentInfo.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRExpressContentInfo> KVRExpressContentInfo::expressContentInfoWithDictionary(const base::Json& dict) {
    auto entry = std::make_shared<KVRExpressContentInfo>();
    if (!dict.is_object()) {
        return entry;
    }
    entry->info = api::readText(dict, "info");
    entry->time = api::readText(dict, "time");
    return entry;
}
