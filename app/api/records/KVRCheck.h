#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "app/api/records/KVRFlowTable.h"
#include "app/api/records/KVRflowFunction.h"

// The result of the daily sign-in: the wallet figures plus whether the sign-in succeeded.
class KVRCheck {
public:
    static std::shared_ptr<KVRCheck> checkWithDictionary(const base::Json& dict);

    std::int64_t flow = 0;
    std::int64_t todayFlow = 0;
    std::optional<std::string> flowMethod;
    bool isAttendance = false; // the sign-in succeeded
    std::optional<std::vector<std::shared_ptr<KVRflowFunction>>> flowFunction; // ways to earn traffic
    std::optional<std::vector<std::shared_ptr<KVRFlowTable>>> flowTable; // sign-in calendar
};
