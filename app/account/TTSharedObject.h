#pragma once

#include <string>

#include "platform/sdk/wechat/ApiDelegate.h"

// Sends a plain-text message to WeChat Moments. One shared instance; its answers are not used. Main thread only.
class TTSharedObject : public sdk::wechat::ApiDelegate {
public:
    static TTSharedObject& sharedSharedObject();
    TTSharedObject(const TTSharedObject&) = delete;
    TTSharedObject& operator=(const TTSharedObject&) = delete;

    // True when WeChat took the message.
    static bool sendMsgToWeChatTextContent(const std::string& text);

private:
    TTSharedObject() = default;
};
