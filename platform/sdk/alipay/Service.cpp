#include "platform/sdk/alipay/Service.h"

#include <cctype>
#include <nlohmann/json.hpp>

#include "platform/base/RunLoop.h"
#include "platform/base/UrlEscaping.h"
#include "platform/sdk/CallbackUrl.h"
#include "platform/sdk/EventLog.h"
#include "platform/sdk/alipay/Partner.h"

namespace sdk::alipay {

namespace {

constexpr std::size_t kMaxOrderBytes = 64 * 1024;

void record(EventLog::Name operation, base::Json arguments) {
    EventLog::shared().record("alipay", operation, std::move(arguments));
}

bool isValidScheme(const std::string& text) {
    if (text.empty() || text.size() > 64 || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    for (char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

// The result dictionary inside a "safepay" URL; nothing for anything else.
std::optional<base::Json> resultOf(const std::string& text) {
    const auto url = CallbackUrl::parse(text);
    if (!url || url->host != "safepay" || url->query.empty()) return std::nullopt;
    const auto decoded = base::percentUnescape(url->query);
    if (!decoded) return std::nullopt;
    auto result = base::parseJson(*decoded);
    if (!result || !result->is_object()) return std::nullopt;
    auto status = result->find("resultStatus");
    if (status == result->end() || !status->is_string()) return std::nullopt;
    return result;
}

// The payment's outcome as the log shows it (paid "9000", cancelled "6001", failed ...): the result's status alone,
// beside the result, whose trade string and memo the log never shows.
base::Json statusOf(const base::Json& result) {
    const auto status = result.find("resultStatus");
    return status != result.end() ? *status : base::Json();
}

} // namespace

Service& Service::defaultService() {
    static Service service;
    return service;
}

void Service::payOrder(const std::string& orderString, const std::string& fromScheme,
                       CompletionBlock completionBlock) {
    Partner& partner = Partner::shared();
    const bool malformed = orderString.empty() || orderString.size() > kMaxOrderBytes || !isValidScheme(fromScheme);
    const char* route = malformed ? "refused" : (partner.isInstalled() ? "app" : "webPage");
    record("payOrder", {{"orderString", orderString.substr(0, 2048)}, {"fromScheme", fromScheme}, {"route", route}});

    if (malformed || !partner.isInstalled()) {
        // The library answers itself: a refusal, or the in-app payment page's outcome.
        const base::Json result = malformed
                                      ? base::Json{{"resultStatus", "4001"}, {"memo", "订单参数错误"}, {"result", ""}}
                                      : partner.resultFor(orderString);
        pending_ = {};
        auto answer = [this, result, completion = std::move(completionBlock), generation = generation_] {
            if (generation != generation_) return;
            record("paymentResult", {{"result", result}, {"resultStatus", statusOf(result)}, {"route", "library"}});
            if (completion) completion(result);
        };
        // Paid on the in-app page, Alipay's server tells the merchant as it does for the app.
        if (malformed) base::RunLoop::main().post(std::move(answer));
        else partner.notifyMerchant(orderString, std::move(answer));
        return;
    }
    pending_ = completionBlock ? std::move(completionBlock) : CompletionBlock([](const base::Json&) {});
    partner.receive(orderString, fromScheme);
}

void Service::processOrderWithPaymentResult(const std::string& resultUrl, CompletionBlock completionBlock) {
    const auto result = resultOf(resultUrl);
    const bool toPending = result && static_cast<bool>(pending_);
    record("processOrderWithPaymentResult", {{"url", resultUrl},
                                             {"handled", result.has_value()},
                                             {"resultStatus", result ? statusOf(*result) : base::Json()},
                                             {"to", toPending ? "payOrder" : "standby"}});
    if (!result) return;
    if (toPending) {
        auto pending = std::move(pending_);
        pending_ = {};
        pending(*result);
    } else if (completionBlock) {
        completionBlock(*result);
    }
}

bool Service::isLogined() const {
    return Partner::shared().isLoggedIn();
}

void Service::resetForTesting() {
    pending_ = {};
    ++generation_;
    Partner::shared().resetForTesting();
}

} // namespace sdk::alipay
