#include "platform/sdk/MerchantNotifier.h"

#include <nlohmann/json.hpp>

#include "platform/base/RunLoop.h"
#include "platform/net/HttpClient.h"

namespace sdk {

namespace {
// A notification that gets no answer must not hold the payment result back for long.
constexpr double kNotificationTimeoutSeconds = 10;
} // namespace

MerchantNotifier& MerchantNotifier::shared() {
    static MerchantNotifier notifier;
    return notifier;
}

MerchantNotifier::MerchantNotifier() = default;

MerchantNotifier::~MerchantNotifier() = default;

void MerchantNotifier::notify(const std::string& url, Fields fields, std::function<void()> then) {
    const bool web = url.starts_with("http://") || url.starts_with("https://");
    sent_.push_back({url, fields});
    auto finish = [this, then = std::move(then), generation = generation_](auto&&...) {
        if (generation == generation_ && then) then();
    };
    if (!web) {
        base::RunLoop::main().post(finish);
        return;
    }
    // Made on first use: most runs never pay, and the client starts a transfer thread.
    if (!client_) {
        client_ = std::make_unique<net::HttpClient>("");
        client_->setTimeout(kNotificationTimeoutSeconds);
    }
    client_->postForm(url, fields, finish, finish);
}

void MerchantNotifier::resetForTesting() {
    ++generation_;
    sent_.clear();
    client_.reset();
}

} // namespace sdk
