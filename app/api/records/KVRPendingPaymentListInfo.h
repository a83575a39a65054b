#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"

// One order of the pending-payment list.
class KVRPendingPaymentListInfo {
public:
    static std::shared_ptr<KVRPendingPaymentListInfo> pendingPaymentListInfoWithDictionary(const base::Json& dict);

    std::optional<std::string> create_time; // time stamp in milliseconds
    std::optional<std::string> is_shared;
    std::optional<std::string> merchant_name;
    std::optional<std::string> order_id;
    std::optional<std::string> order_no;
    std::optional<std::string> order_price;
    std::optional<std::string> order_state;
    std::shared_ptr<const base::Json> products; // the server's product dictionaries
};
