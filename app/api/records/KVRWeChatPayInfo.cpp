/*
 * Copies the payment request fields out of a reply as texts.
 */
#include "app/api/records/KVRWeChatPayInfo.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVRWeChatPayInfo> KVRWeChatPayInfo::weChatPayInfoWithDict(const base::Json& dict) {
    auto info = std::make_shared<KVRWeChatPayInfo>();
    if (!dict.is_object()) {
        return info;
    }
    info->appid = api::readText(dict, "appid");
    info->noncestr = api::readText(dict, "noncestr");
    info->package = api::readText(dict, "package");
    info->partnerid = api::readText(dict, "partnerid");
    info->prepayid = api::readText(dict, "prepayid");
    info->sign = api::readText(dict, "sign");
    // A timestamp sent as a number is turned into text, while one sent as text is passed on
    // unchanged, like the fields around it.
    info->timestamp = api::readText(dict, "timestamp");
    return info;
}
