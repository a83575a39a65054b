#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"

// A voucher. Every voucher has the id 1; anything but a dictionary gives a voucher with only that id.
class KVRPromotionCode {
public:
    static std::shared_ptr<KVRPromotionCode> codeWithDict(const base::Json& dict);

    std::int64_t promotionCodeID = 1; // always 1
    std::optional<std::string> promotionCodeString; // the voucher's code
    double amount = 0.0;
    std::shared_ptr<const base::Json> amountString; // the same value as received, unconverted
    std::int64_t status = 0; // voucher state code
    std::optional<std::string> name;
    std::optional<std::string> expiryDate;
};
