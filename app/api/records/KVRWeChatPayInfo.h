#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"

// The fields of a WeChat Pay request, prepared and signed by the server.
class KVRWeChatPayInfo {
public:
    static std::shared_ptr<KVRWeChatPayInfo> weChatPayInfoWithDict(const base::Json& dict);

    std::optional<std::string> appid;
    std::optional<std::string> noncestr;
    std::optional<std::string> package;
    std::optional<std::string> partnerid;
    std::optional<std::string> prepayid;
    std::optional<std::string> sign;
    std::optional<std::string> timestamp;
};
