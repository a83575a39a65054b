#include "app/account/TTPayObject.h"

TTPayObject& TTPayObject::sharedPayObject() {
    static TTPayObject object;
    return object;
}

void TTPayObject::onResp(const sdk::wechat::BaseResp& resp) {
    if (const auto* pay = dynamic_cast<const sdk::wechat::PayResp*>(&resp)) {
        lastPay_ = std::make_shared<const sdk::wechat::PayResp>(*pay);
    } else if (const auto* auth = dynamic_cast<const sdk::wechat::SendAuthResp*>(&resp)) {
        lastAuth_ = std::make_shared<const sdk::wechat::SendAuthResp>(*auth);
    }
}

void TTPayObject::resetForTesting() {
    lastPay_.reset();
    lastAuth_.reset();
}
