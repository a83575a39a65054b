#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"

// The parcel tracking of one order.
class KVRExpressInfo {
public:
    static std::shared_ptr<KVRExpressInfo> expressInfoWithDictionary(const base::Json& dict);

    std::optional<std::string> company; // courier company
    std::optional<std::string> logistic_no; // waybill number
    std::shared_ptr<const base::Json> infos; // tracking entries as received (KVRExpressContentInfo layout)
};
