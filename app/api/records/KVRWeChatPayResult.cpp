/*
 * Turns a payment state number into a record with a display text.
 */
#include "app/api/records/KVRWeChatPayResult.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRWeChatPayResult> KVRWeChatPayResult::weChatPayResultWithDict(const base::Json& dict) {
    auto result = std::make_shared<KVRWeChatPayResult>();
    // Set before the type check so that the early return also carries a text.
    result->resultMessage = messageForCode(0);
    if (!dict.is_object()) {
        return result;
    }
    result->resultCode = api::readInteger(dict, "pay_status");
    result->resultMessage = messageForCode(result->resultCode);
    return result;
}

std::string KVRWeChatPayResult::messageForCode(std::int64_t code) {
    switch (code) {
    case 1: return "支付中";
    case 2: return "支付完成";
    case 3: return "支付失败";
    case 4: return "取消支付";
    case 7: return "审核拒绝";
    case 8: return "审核同意";
    case 9: return "审核中";
    // Codes 5 and 6 land here along with 0, while resultCode keeps the number received.
    default: return "未支付";
    }
}
