#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"

// A payment state with its text. Anything but a dictionary gives the code 0 and "未支付".
class KVRWeChatPayResult {
public:
    static std::shared_ptr<KVRWeChatPayResult> weChatPayResultWithDict(const base::Json& dict);
    // The text shown for a payment state; "未支付" for any code without a text of its own.
    static std::string messageForCode(std::int64_t code);

    std::int64_t resultCode = 0;
    std::optional<std::string> resultMessage;
};
