#pragma once

#include <string>

#include "platform/base/Json.h"

// URLs handed back to the app by the payment and WeChat apps.
class KVRURLHandOver {
public:
    static constexpr const char* kAlipaySource = "com.alipay.iphoneclient";
    static constexpr const char* kWeChatSource = "com.tencent.xin";

    // Every URL goes to the WeChat library, answered through the shared pay object; returns its answer.
    static bool handleOpenURL(const std::string& url);
    // By source application: Alipay's payment results go to the Alipay library (true when it took the URL as a
    // result), WeChat's as handleOpenURL; other sources are ignored and answered with true.
    static bool openURL(const std::string& url, const std::string& sourceApplication, const base::Json& annotation);
};
