#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"

// One day of the sign-in calendar.
class KVRFlowTable {
public:
    static std::shared_ptr<KVRFlowTable> flowTableWithDictionary(const base::Json& dict);

    double index = 0.0; // the day's time stamp
    bool isChecked = false; // true when "is_checked" read as a double is not 0
};
