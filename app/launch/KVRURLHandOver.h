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
    // By source application: Alipay's URLs go to the Alipay library as payment results, answered with whether a
    // user is signed in to Alipay; WeChat's as handleOpenURL; other sources are ignored and answered with true.
    static bool openURL(const std::string& url, const std::string& sourceApplication, const base::Json& annotation);
};
