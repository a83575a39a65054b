#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace net {
class HttpClient;
}

namespace sdk {

// The payment services' side of a completed payment: the service's server tells the merchant's server at the
// notification address the merchant put into its payment data, as Alipay and WeChat Pay do, so the shop learns of
// the payment from the service and not from the app. The simulated partner apps use it before they hand the
// result back to the app, so a shop asked about the order afterwards already knows.
class MerchantNotifier {
public:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    static MerchantNotifier& shared();

    // Posts `fields` form-encoded to `url` (http or https only; anything else is not posted), then runs `then` on
    // the main run loop whatever the outcome. Each notification is recorded.
    void notify(const std::string& url, Fields fields, std::function<void()> then);

    struct Sent {
        std::string url;
        Fields fields;
    };
    const std::vector<Sent>& sent() const { return sent_; }

    // Cancels notifications in flight (their `then` never runs) and forgets what was sent.
    void resetForTesting();

private:
    MerchantNotifier();
    ~MerchantNotifier();

    std::unique_ptr<net::HttpClient> client_;
    std::vector<Sent> sent_;
    std::uint64_t generation_ = 0;
};

} // namespace sdk
