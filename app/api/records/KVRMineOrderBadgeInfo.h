#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"

// The four order counters of the user centre as badge texts; a count of 100 or more shows as "99+".
class KVRMineOrderBadgeInfo {
public:
    static std::shared_ptr<KVRMineOrderBadgeInfo> mineOrderBadgeInfoWithDictionary(const base::Json& dict);

    std::optional<std::string> payment; // orders to pay
    std::optional<std::string> receiving; // orders on the way
    std::optional<std::string> comment; // orders to review
    std::optional<std::string> aftermarket; // after-sales cases
};
