#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "app/api/records/KVRDistrict.h"

// A city of the region tree with its districts.
class KVRCity {
public:
    static std::shared_ptr<KVRCity> cityWithDict(const base::Json& dict);

    std::int64_t cityID = 0;
    std::optional<std::string> cityName;
    std::optional<std::vector<std::shared_ptr<KVRDistrict>>> districts;
};
