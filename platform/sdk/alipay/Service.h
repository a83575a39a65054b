#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/base/Json.h"

namespace sdk::alipay {

// Stand-in for the Alipay client library. A payment goes to the simulated Alipay app (Partner) when it is
// installed; it answers later by reopening the app with "<fromScheme>://safepay/?<result>" from source
// application "com.alipay.iphoneclient", where <result> is the percent-escaped JSON result dictionary
// {"resultStatus": "9000", "memo": "...", "result": "..."}. The app hands that URL to
// processOrderWithPaymentResult. Without the Alipay app the library pays through its own in-app page, whose
// result reaches payOrder's callback directly (later, on the main run loop). Calls are recorded in the
// sdk::EventLog (service "alipay"). Main-thread use.
//
// Result statuses: "9000" paid, "6001" cancelled by the user, "4000" failed, "4001" malformed order.
class Service {
public:
    // Receives the result dictionary (a JSON object).
    using CompletionBlock = std::function<void(const base::Json& resultDic)>;

    static Service& defaultService();

    // Starts paying `orderString` (the signed order from the shop's server); `fromScheme` is the app's URL scheme
    // Alipay returns to. Only one payment is pending at a time: a new one replaces the old one's callback.
    void payOrder(const std::string& orderString, const std::string& fromScheme, CompletionBlock completionBlock);

    // Decodes a result URL handed back by Alipay. The result goes to the pending payment's callback when this
    // process started the payment; otherwise (the app was ended while in Alipay) to `completionBlock`. A URL that
    // is not an Alipay result calls nothing.
    void processOrderWithPaymentResult(const std::string& resultUrl, CompletionBlock completionBlock);

    // Whether a user is signed in to Alipay on this device.
    bool isLogined() const;
    bool hasPendingPayment() const { return static_cast<bool>(pending_); }

    // Drops the pending payment and resets the simulated Alipay app.
    void resetForTesting();

private:
    Service() = default;

    CompletionBlock pending_;
    std::uint64_t generation_ = 0;
};

} // namespace sdk::alipay
