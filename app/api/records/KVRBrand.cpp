/*
 * Reads a brand's id and texts from a reply. Selection and cell position keep their defaults, as
 * does everything when the reply is not an object.
 */
#include "app/api/records/KVRBrand.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRBrand> KVRBrand::brandWithDict(const base::Json& dict) {
    auto brand = std::make_shared<KVRBrand>();
    if (!dict.is_object()) {
        return brand;
    }
    brand->brandID = api::readInteger(dict, "brand_id");
    brand->brandName = api::readText(dict, "brandName");
    brand->brandUrlString = api::readText(dict, "brand_url");
    return brand;
}
