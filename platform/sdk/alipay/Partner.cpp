#include "platform/sdk/alipay/Partner.h"

#include <nlohmann/json.hpp>

#include "platform/base/RunLoop.h"
#include "platform/base/UrlEscaping.h"
#include "platform/ui/Application.h"

namespace sdk::alipay {

Partner& Partner::shared() {
    static Partner partner;
    return partner;
}

void Partner::setInstalled(bool installed) {
    installed_ = installed;
}

void Partner::setNextAnswer(Answer answer) {
    answer_ = answer;
}

void Partner::setLoggedIn(bool loggedIn) {
    loggedIn_ = loggedIn;
}

base::Json Partner::resultFor(const std::string& orderString) const {
    switch (answer_) {
    case Answer::Success:
        return {{"resultStatus", "9000"}, {"memo", ""}, {"result", orderString + "&success=\"true\""}};
    case Answer::Cancelled:
        return {{"resultStatus", "6001"}, {"memo", "用户中途取消"}, {"result", ""}};
    case Answer::Failed:
        break;
    }
    return {{"resultStatus", "4000"}, {"memo", "订单支付失败"}, {"result", ""}};
}

std::string Partner::resultUrl(const std::string& scheme, const base::Json& result) {
    return scheme + "://safepay/?" +
           base::percentEscape(base::writeJson(result), base::UrlAllowedCharacters::unreserved());
}

void Partner::receive(const std::string& orderString, const std::string& scheme) {
    received_.push_back(orderString);
    const std::string url = resultUrl(scheme, resultFor(orderString));
    // Alipay answers after the user has dealt with it, never inside payOrder.
    base::RunLoop::main().post([this, url, generation = generation_] {
        if (generation != generation_) return;
        answered_.push_back(url);
        ui::Application::shared().handOverURL(url, kSourceApplication);
    });
}

void Partner::resetForTesting() {
    installed_ = true;
    loggedIn_ = false;
    answer_ = Answer::Success;
    received_.clear();
    answered_.clear();
    ++generation_;
}

} // namespace sdk::alipay
