#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"
#include "platform/ui/IndexPath.h"

// A brand of the mall's brand filter.
class KVRBrand {
public:
    static std::shared_ptr<KVRBrand> brandWithDict(const base::Json& dict);

    std::int64_t brandID = 0;
    std::optional<std::string> brandName; // camel-case wire key, unlike the others
    std::optional<std::string> brandUrlString; // brand picture URL
    bool selected = false; // not read; false until the filter selects it
    std::optional<ui::IndexPath> indexPath; // the brand's cell, set by the filter panel
};
