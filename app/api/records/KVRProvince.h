#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "app/api/records/KVRCity.h"

// A province of the region tree with its cities.
class KVRProvince {
public:
    static std::shared_ptr<KVRProvince> provinceWithDict(const base::Json& dict);

    std::int64_t provinceID = 0;
    std::optional<std::string> provinceName;
    std::optional<std::vector<std::shared_ptr<KVRCity>>> cities;
};
