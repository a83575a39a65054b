#include "app/launch/KVRURLHandOver.h"

#include <nlohmann/json.hpp>

#include "app/account/TTPayObject.h"
#include "platform/sdk/alipay/Service.h"
#include "platform/sdk/wechat/Api.h"

bool KVRURLHandOver::handleOpenURL(const std::string& url) {
    return sdk::wechat::Api::handleOpenURL(url, &TTPayObject::sharedPayObject());
}

bool KVRURLHandOver::openURL(const std::string& url, const std::string& sourceApplication, const base::Json&) {
    if (sourceApplication == kAlipaySource) {
        auto& alipay = sdk::alipay::Service::defaultService();
        // The result reaches the payment under way, or else the stand-by block; either way the URL was a result.
        const bool hadPendingPayment = alipay.hasPendingPayment();
        bool handled = false;
        alipay.processOrderWithPaymentResult(url, [&handled](const base::Json&) { handled = true; });
        if (hadPendingPayment && !alipay.hasPendingPayment()) handled = true;
        return handled;
    }
    if (sourceApplication == kWeChatSource) return handleOpenURL(url);
    return true;
}
