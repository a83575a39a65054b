#include "platform/sdk/alipay/Partner.h"

#include <nlohmann/json.hpp>

#include "platform/base/RunLoop.h"
#include "platform/base/UrlEscaping.h"
#include "platform/sdk/MerchantNotifier.h"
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
    notifyMerchant(orderString, [this, url, generation = generation_] {
        if (generation != generation_) return;
        answered_.push_back(url);
        ui::Application::shared().handOverURL(url, kSourceApplication);
    });
}

std::map<std::string, std::string> Partner::orderFields(const std::string& orderString) {
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    while (start < orderString.size()) {
        std::size_t end = orderString.find('&', start);
        if (end == std::string::npos) end = orderString.size();
        const std::string pair = orderString.substr(start, end - start);
        start = end + 1;
        const auto equals = pair.find('=');
        if (equals == std::string::npos || equals == 0) continue;
        std::string value = pair.substr(equals + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        fields.emplace(pair.substr(0, equals), std::move(value));
    }
    return fields;
}

void Partner::notifyMerchant(const std::string& orderString, std::function<void()> then) {
    const auto fields = orderFields(orderString);
    const auto notifyUrl = fields.find("notify_url");
    if (answer_ != Answer::Success || notifyUrl == fields.end()) {
        base::RunLoop::main().post(std::move(then));
        return;
    }
    auto field = [&fields](const char* name) {
        auto found = fields.find(name);
        return found == fields.end() ? std::string() : found->second;
    };
    MerchantNotifier::shared().notify(notifyUrl->second,
                                      {{"notify_type", "trade_status_sync"},
                                       {"out_trade_no", field("out_trade_no")},
                                       {"trade_no", "2025" + std::to_string(100000 + ++tradesSettled_)},
                                       {"trade_status", "TRADE_SUCCESS"},
                                       {"total_fee", field("total_fee")},
                                       {"sign", field("sign")}},
                                      std::move(then));
}

void Partner::resetForTesting() {
    installed_ = true;
    loggedIn_ = false;
    answer_ = Answer::Success;
    received_.clear();
    answered_.clear();
    tradesSettled_ = 0;
    ++generation_;
    MerchantNotifier::shared().resetForTesting();
}

} // namespace sdk::alipay
