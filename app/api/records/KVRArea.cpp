/*
 * Starts the region tree from the "areas" list, leaving its elements to KVRProvince; a value that
 * is not an object leaves the list missing, not empty.
 */
#include "app/api/records/KVRArea.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRArea> KVRArea::areaWithDict(const base::Json& dict) {
    auto area = std::make_shared<KVRArea>();
    if (!dict.is_object()) {
        return area;
    }
    area->provinces = api::readList(dict, "areas", &KVRProvince::provinceWithDict);
    return area;
}
