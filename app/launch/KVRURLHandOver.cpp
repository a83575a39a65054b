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
        // A payment under way takes its result through its own callback; with none, the result has nowhere to go.
        alipay.processOrderWithPaymentResult(url, [](const base::Json&) {});
        return alipay.isLogined();
    }
    if (sourceApplication == kWeChatSource) return handleOpenURL(url);
    return true;
}
