/*
 * Plays WeChat's side of the exchange: it stores a copy of each request, builds the answer URL at
 * once and delivers it through a later callback. The URL is fixed on receipt, so the setters
 * affect only requests received after them. Delivery goes through the main run loop, or through
 * MerchantNotifier when a completed payment names a notification address. A generation number lets
 * a reset cancel deliveries still waiting.
 */
#include "platform/sdk/wechat/Partner.h"

#include "platform/base/RunLoop.h"
#include "platform/base/UrlEscaping.h"
#include "platform/sdk/MerchantNotifier.h"
#include "platform/sdk/wechat/Response.h"
#include "platform/ui/Application.h"

namespace sdk::wechat {

namespace {

// The state is free text from the app; a raw "&" in it would split the query.
std::string escaped(const std::string& value) {
    return base::percentEscape(value, base::UrlAllowedCharacters::formValue());
}

int errCodeFor(Partner::Answer answer) {
    switch (answer) {
    case Partner::Answer::Success: return ErrCode::Success;
    case Partner::Answer::Cancelled: return ErrCode::UserCancel;
    case Partner::Answer::Failed: return ErrCode::Common;
    case Partner::Answer::Denied: return ErrCode::AuthDeny;
    }
    return ErrCode::Common;
}

// The merchant's notification address, which the simulated WeChat finds among the package's name=value pairs
// (WeChat's server keeps it from the merchant's prepay order).
std::string notifyUrlOf(const std::string& package) {
    std::size_t start = 0;
    while (start < package.size()) {
        std::size_t end = package.find('&', start);
        if (end == std::string::npos) end = package.size();
        const std::string pair = package.substr(start, end - start);
        start = end + 1;
        // The prefix is 11 characters long. In "a=1&notify_url=x" the first pass skips "a=1" and
        // the second returns "x". The first match wins, and a value that cannot be unescaped
        // yields an empty string, which receive treats as no address.
        if (pair.starts_with("notify_url=")) return base::percentUnescape(pair.substr(11)).value_or("");
    }
    return {};
}

} // namespace

Partner& Partner::shared() {
    static Partner partner;
    return partner;
}

void Partner::setInstalled(bool installed) {
    installed_ = installed;
}

void Partner::setSupportsApi(bool supports) {
    supportsApi_ = supports;
}

void Partner::setNextAnswer(Answer answer) {
    answer_ = answer;
}

void Partner::setAuthCode(std::string code) {
    authCode_ = std::move(code);
}

std::string Partner::answerUrl(const BaseReq& req, const std::string& appId) {
    const int ret = errCodeFor(answer_);
    if (const auto* auth = dynamic_cast<const SendAuthReq*>(&req)) {
        std::string url = appId + "://oauth?";
        if (ret == ErrCode::Success) {
            // The counter moves only when a code is generated, so the first is "code-1" and a
            // preset code uses up no number.
            const std::string code = authCode_.empty() ? "code-" + std::to_string(++codesIssued_) : authCode_;
            url += "code=" + escaped(code) + "&";
        }
        return url + "state=" + escaped(auth->state) + "&ret=" + std::to_string(ret);
    }
    if (const auto* pay = dynamic_cast<const PayReq*>(&req)) {
        // WeChat refuses a payment without an order or a signature, whatever the user would do.
        const int payRet = (pay->prepayId.empty() || pay->sign.empty()) ? ErrCode::Common : ret;
        return appId + "://pay/?returnKey=&ret=" + std::to_string(payRet);
    }
    return appId + "://message/?ret=" + std::to_string(ret);
}

void Partner::receive(const BaseReq& req, const std::string& appId) {
    received_.push_back(req.clone());
    // Called once per request, because building the URL can use up a code number.
    const std::string url = answerUrl(req, appId);
    // WeChat answers after the user has dealt with it, never inside sendReq.
    auto answer = [this, url, generation = generation_] {
        // A reset since the request was received has changed generation_, so this answer is
        // dropped.
        if (generation != generation_) return;
        answered_.push_back(url);
        ui::Application::shared().handOverURL(url, kSourceApplication);
    };
    // A completed payment reaches the merchant's server from WeChat's before the app hears of it.
    const auto* pay = dynamic_cast<const PayReq*>(&req);
    const std::string notifyUrl = pay ? notifyUrlOf(pay->package) : std::string();
    // These conditions must match those in answerUrl, or the merchant could be told of a payment
    // that the app sees fail.
    const bool paid = pay && answer_ == Answer::Success && !pay->prepayId.empty() && !pay->sign.empty();
    if (paid && !notifyUrl.empty()) {
        // The answer travels as the callback, and the return below keeps it from being posted a
        // second time. The first transaction id is "4200100001".
        MerchantNotifier::shared().notify(notifyUrl,
                                          {{"prepay_id", pay->prepayId},
                                           {"result_code", "SUCCESS"},
                                           {"transaction_id", "4200" + std::to_string(100000 + ++paymentsSettled_)},
                                           {"sign", pay->sign}},
                                          std::move(answer));
        return;
    }
    base::RunLoop::main().post(std::move(answer));
}

void Partner::resetForTesting() {
    installed_ = true;
    supportsApi_ = true;
    answer_ = Answer::Success;
    authCode_.clear();
    codesIssued_ = 0;
    received_.clear();
    answered_.clear();
    paymentsSettled_ = 0;
    // Incremented rather than zeroed like the other counters: going back to an earlier number
    // would let old pending answers match again.
    ++generation_;
    MerchantNotifier::shared().resetForTesting();
}

} // namespace sdk::wechat
