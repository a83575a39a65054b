/*
 * Holds an id and name pair whose factory KVRCity hands to the list reader for its districts.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"

// A district of the region tree.
class KVRDistrict {
public:
    static std::shared_ptr<KVRDistrict> districtWithDict(const base::Json& dict);

    std::int64_t districtID = 0;
    std::optional<std::string> districtName;
};
