/*
 * Fills a voucher from a reply dictionary through the shared readers.
 */
#include "app/api/records/KVRPromotionCode.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRPromotionCode> KVRPromotionCode::codeWithDict(const base::Json& dict) {
    auto code = std::make_shared<KVRPromotionCode>();
    if (!dict.is_object()) {
        return code;
    }
    code->promotionCodeString = api::readText(dict, "promotion_code");
    // The same key is read twice: a sent 12.5 gives the number here, while amountString keeps its
    // own copy of the JSON value.
    code->amount = api::readDouble(dict, "amount");
    code->amountString = api::readJson(dict, "amount");
    code->status = api::readInteger(dict, "status");
    code->name = api::readText(dict, "promotion_name");
    code->expiryDate = api::readText(dict, "end_time");
    return code;
}
