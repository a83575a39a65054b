/*
 * Declares a history line whose numeric fields start at 0, so a 0 does not show whether the reply
 * held a value.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"

// One line of the traffic history.
class KVRFlowDetailModel {
public:
    static std::shared_ptr<KVRFlowDetailModel> flowDetailWithDictionary(const base::Json& dict);

    double flowTime = 0.0;
    std::int64_t flowType = 0;
    std::optional<std::string> flowAction;
    std::int64_t flowCount = 0;
    std::int64_t flowTotalCount = 0;
};
