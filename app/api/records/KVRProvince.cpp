/*
 * Turns a region dictionary into a province and builds its cities through KVRCity's factory.
 */
#include "app/api/records/KVRProvince.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRProvince> KVRProvince::provinceWithDict(const base::Json& dict) {
    auto province = std::make_shared<KVRProvince>();
    if (!dict.is_object()) {
        return province;
    }
    province->provinceID = api::readInteger(dict, "province_id");
    province->provinceName = api::readScalarText(dict, "province_name");
    // Missing cities give an empty list here, while the early return leaves the optional unset.
    province->cities = api::readList(dict, "cities", &KVRCity::cityWithDict);
    return province;
}
