#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "app/api/records/KVRProvince.h"

// The region tree: provinces, their cities and their districts, keyed by the national division codes that the
// server uses in addresses. Ids that are not numbers read as 0 and names that are not texts as missing; a list that is
// missing, null or not an array reads as an empty list.
class KVRArea {
public:
    static std::shared_ptr<KVRArea> areaWithDict(const base::Json& dict);

    std::optional<std::vector<std::shared_ptr<KVRProvince>>> provinces;
};
