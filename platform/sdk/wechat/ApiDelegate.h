#pragma once

#include "platform/sdk/wechat/Response.h"

namespace sdk::wechat {

struct BaseReq;

// The receiver given to Api::handleOpenURL. Both methods are optional.
class ApiDelegate {
public:
    virtual ~ApiDelegate() = default;
    // A request WeChat starts in the app (none are sent by the simulated WeChat).
    virtual void onReq(const BaseReq& /*req*/) {}
    // WeChat's answer to one of the app's requests; a PayResp, SendAuthResp or SendMessageToWXResp.
    virtual void onResp(const BaseResp& /*resp*/) {}
};

} // namespace sdk::wechat
