/*
 * Builds a city and, through KVRDistrict::districtWithDict, its districts; a reply that is not an
 * object gives a city with id 0 and no district list.
 */
#include "app/api/records/KVRCity.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRCity> KVRCity::cityWithDict(const base::Json& dict) {
    auto city = std::make_shared<KVRCity>();
    if (!dict.is_object()) {
        return city;
    }
    city->cityID = api::readInteger(dict, "city_id");
    city->cityName = api::readScalarText(dict, "city_name");
    city->districts = api::readList(dict, "districts", &KVRDistrict::districtWithDict);
    return city;
}
