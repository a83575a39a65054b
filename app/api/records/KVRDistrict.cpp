/*
 * Builds one district, the leaf of the region tree; a value that is not an object gives id 0 and
 * no name.
 */
#include "app/api/records/KVRDistrict.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRDistrict> KVRDistrict::districtWithDict(const base::Json& dict) {
    auto district = std::make_shared<KVRDistrict>();
    if (!dict.is_object()) {
        return district;
    }
    district->districtID = api::readInteger(dict, "district_id");
    district->districtName = api::readScalarText(dict, "district_name");
    return district;
}
