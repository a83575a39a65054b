#pragma once

#include <memory>

#include "platform/sdk/wechat/ApiDelegate.h"
#include "platform/sdk/wechat/Response.h"

// Receives WeChat's answers (the app delegate passes it with every URL WeChat hands back) and routes them: pay
// results to the pay screen, authorisation results to the login flow. Until those screens take them, the last
// answer of each kind is kept here.
class TTPayObject : public sdk::wechat::ApiDelegate {
public:
    static TTPayObject& sharedPayObject();

    void onResp(const sdk::wechat::BaseResp& resp) override;

    const std::shared_ptr<const sdk::wechat::PayResp>& lastPayResponse() const { return lastPay_; }
    const std::shared_ptr<const sdk::wechat::SendAuthResp>& lastAuthResponse() const { return lastAuth_; }

    void resetForTesting();

private:
    TTPayObject() = default;

    std::shared_ptr<const sdk::wechat::PayResp> lastPay_;
    std::shared_ptr<const sdk::wechat::SendAuthResp> lastAuth_;
};
