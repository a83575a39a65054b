/*
 * Copies a lens offer from a reply into texts, with some members named differently from their
 * keys: "glass_lens_id" fills glassId and "refracting_index" fills fefracting.
 */
#include "app/api/records/KVRGlassSelectedInfo.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRGlassSelectedInfo> KVRGlassSelectedInfo::glassSelectedInfoWithDictionary(const base::Json& dict) {
    auto lens = std::make_shared<KVRGlassSelectedInfo>();
    if (!dict.is_object()) {
        return lens;
    }
    lens->glassId = api::readText(dict, "glass_lens_id");
    lens->name = api::readText(dict, "name");
    lens->fefracting = api::readText(dict, "refracting_index");
    // The limits stay text, so convert them before comparing: as texts "1000" sorts before "600",
    // as numbers it is the larger.
    lens->degreeMax = api::readText(dict, "degree_max");
    lens->degreeMin = api::readText(dict, "degree_min");
    lens->price = api::readText(dict, "price");
    lens->optometryId = api::readText(dict, "optometry_id");
    lens->cylinderMax = api::readText(dict, "cylinder_max");
    lens->cylinderMin = api::readText(dict, "cylinder_min");
    lens->degreeDesc = api::readText(dict, "degree_desc");
    return lens;
}
