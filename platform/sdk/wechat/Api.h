#pragma once

#include <string>

#include "platform/sdk/wechat/ApiDelegate.h"
#include "platform/sdk/wechat/Request.h"
#include "platform/sdk/wechat/Response.h"

namespace sdk::wechat {

// Stand-in for the WeChat client library. Requests go to the simulated WeChat app (Partner), which answers
// later by reopening the app with a URL whose scheme is the registered app id and whose source application is
// "com.tencent.xin"; the app passes that URL back to handleOpenURL with its receiver. Calls are recorded in the
// sdk::EventLog (service "wechat"). Main-thread use.
//
// Answer URLs (values percent-escaped):
//   authorisation  "<appId>://oauth?code=<code>&state=<state>&ret=0"   (failures: no code, ret < 0)
//   payment        "<appId>://pay/?returnKey=<key>&ret=<errCode>"
//   message        "<appId>://message/?ret=<errCode>"
class Api {
public:
    // The app id doubles as the URL scheme WeChat answers on, so it must be a valid scheme (letters, digits,
    // "+", "-", "."; starting with a letter). False for anything else.
    static bool registerApp(const std::string& appId);
    static const std::string& registeredAppId();

    static bool isWXAppInstalled();
    static bool isWXAppSupportApi();

    // Hands the request to WeChat. False when no app id is registered, WeChat is missing or too old, or the
    // request breaks WeChat's limits (see Request.h); WeChat's answer comes later through handleOpenURL.
    static bool sendReq(const BaseReq& req);

    // Decodes an answer URL of WeChat and passes the response to `delegate` (may be null) before returning.
    // False for URLs that are not WeChat answers for the registered app id.
    static bool handleOpenURL(const std::string& url, ApiDelegate* delegate);

    // Forgets the registration and resets the simulated WeChat.
    static void resetForTesting();
};

} // namespace sdk::wechat
