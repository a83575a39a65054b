/*
 * Sends WeChat pay requests and routes the answers that come back. payOrderByWeChat reports
 * whether the request was handed over; the outcome arrives separately through onResp, which sorts
 * answers by their dynamic type, so a screen should set itself as delegate before paying.
 */
#include "app/account/TTPayObject.h"

#include <limits>

#include "app/api/records/KVRWeChatPayInfo.h"
#include "platform/sdk/wechat/Api.h"
#include "platform/sdk/wechat/Request.h"

TTPayObject& TTPayObject::sharedPayObject() {
    static TTPayObject object;
    return object;
}

std::optional<std::uint32_t> TTPayObject::timeStampFromText(const std::optional<std::string>& text) {
    // Ten digits are enough for 4294967295, and a ten-digit value cannot overflow the 64-bit sum;
    // 4294967296 passes here and is refused by the range check below.
    if (!text || text->empty() || text->size() > 10) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : *text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

bool TTPayObject::payOrderByWeChat(const KVRWeChatPayInfo& info) {
    const auto timeStamp = timeStampFromText(info.timestamp);
    if (!timeStamp) return false;
    sdk::wechat::PayReq request;
    // A missing text field goes out as an empty string; the time stamp is the one field that stops
    // the request here.
    request.partnerId = info.partnerid.value_or("");
    request.prepayId = info.prepayid.value_or("");
    request.package = info.package.value_or("");
    request.nonceStr = info.noncestr.value_or("");
    request.timeStamp = *timeStamp;
    request.sign = info.sign.value_or("");
    return sdk::wechat::Api::sendReq(request);
}

void TTPayObject::onResp(const sdk::wechat::BaseResp& resp) {
    if (const auto* pay = dynamic_cast<const sdk::wechat::PayResp*>(&resp)) {
        // Copied, because the answer arrives by reference, and stored before the receiver runs.
        lastPay_ = std::make_shared<const sdk::wechat::PayResp>(*pay);
        if (auto receiver = delegate()) receiver->payResult(pay->errCode == sdk::wechat::ErrCode::Success ? 0 : 1);
    } else if (const auto* auth = dynamic_cast<const sdk::wechat::SendAuthResp*>(&resp)) {
        lastAuth_ = std::make_shared<const sdk::wechat::SendAuthResp>(*auth);
        if (auto receiver = sendDelegate()) receiver->sendAuthResult(*auth);
    }
}

void TTPayObject::resetForTesting() {
    delegate_.reset();
    sendDelegate_.reset();
    lastPay_.reset();
    lastAuth_.reset();
}
