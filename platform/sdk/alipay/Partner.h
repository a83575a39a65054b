#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/base/Json.h"

namespace sdk::alipay {

// The simulated Alipay app on the device. It receives the orders Service::payOrder hands over and answers each
// one later, on the main run loop, by handing the result URL to ui::Application (handOverURL with source
// application "com.alipay.iphoneclient"). Tests choose whether it is installed and how payments end; the same
// answer is what the library's in-app page gives when the app is missing.
class Partner {
public:
    static constexpr const char* kSourceApplication = "com.alipay.iphoneclient";

    enum class Answer {
        Success,   // "9000"
        Cancelled, // "6001"
        Failed,    // "4000"
    };

    static Partner& shared();

    void setInstalled(bool installed);
    bool isInstalled() const { return installed_; }
    // How payments end from now on (Success until changed).
    void setNextAnswer(Answer answer);
    Answer nextAnswer() const { return answer_; }
    void setLoggedIn(bool loggedIn);
    bool isLoggedIn() const { return loggedIn_; }

    // The result dictionary for an order under the current answer.
    base::Json resultFor(const std::string& orderString) const;
    // "<scheme>://safepay/?<escaped JSON>" for a result dictionary.
    static std::string resultUrl(const std::string& scheme, const base::Json& result);

    // Orders handed to the app, and the URLs it answered with, oldest first.
    const std::vector<std::string>& receivedOrders() const { return received_; }
    const std::vector<std::string>& answeredUrls() const { return answered_; }

    // Takes an order and schedules the answer to `scheme`. Used by Service::payOrder.
    void receive(const std::string& orderString, const std::string& scheme);
    // Runs `then` on the main run loop once Alipay's server has told the merchant of the payment: when the
    // current answer pays and the order names a `notify_url`, its notification (out_trade_no, trade_no,
    // trade_status "TRADE_SUCCESS", total_fee, and the order's sign handed back as the merchant's proof) is posted
    // there first; otherwise `then` simply runs on the next turn.
    void notifyMerchant(const std::string& orderString, std::function<void()> then);

    // The name="value" fields of an order string (quotes around values removed); later repeats are ignored.
    static std::map<std::string, std::string> orderFields(const std::string& orderString);

    // Installed, not signed in, answering Success, nothing received.
    void resetForTesting();

private:
    Partner() = default;

    bool installed_ = true;
    bool loggedIn_ = false;
    Answer answer_ = Answer::Success;
    std::vector<std::string> received_;
    std::vector<std::string> answered_;
    std::uint64_t generation_ = 0;
    std::uint64_t tradesSettled_ = 0;
};

} // namespace sdk::alipay
