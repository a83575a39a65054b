#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdk/wechat/Request.h"

namespace sdk::wechat {

// The simulated WeChat app on the device. It receives the requests Api::sendReq hands over and answers each one
// later, on the main run loop, by handing a URL to ui::Application (handOverURL with source application
// "com.tencent.xin"), exactly as the real app reopens its caller. Tests choose whether it is installed and how
// it answers. A payment it completes is first reported to the merchant's notification address, when the pay
// request's package names one (see MerchantNotifier).
class Partner {
public:
    static constexpr const char* kSourceApplication = "com.tencent.xin";

    enum class Answer {
        Success,   // ret 0; an authorisation carries a code
        Cancelled, // ret -2: the user went back
        Failed,    // ret -1
        Denied,    // ret -4: the user refused the authorisation
    };

    static Partner& shared();

    void setInstalled(bool installed);
    bool isInstalled() const { return installed_; }
    // An installed WeChat too old for the interface.
    void setSupportsApi(bool supports);
    bool supportsApi() const { return supportsApi_; }
    // How requests are answered from now on (Success until changed).
    void setNextAnswer(Answer answer);
    Answer nextAnswer() const { return answer_; }
    // The code a successful authorisation returns; a fresh "code-<n>" when unset.
    void setAuthCode(std::string code);

    // Every request handed over, oldest first.
    const std::vector<std::shared_ptr<const BaseReq>>& receivedRequests() const { return received_; }
    // URLs handed back to the app so far.
    const std::vector<std::string>& answeredUrls() const { return answered_; }

    // Takes a request for the app registered as `appId` and schedules its answer. Used by Api::sendReq.
    void receive(const BaseReq& req, const std::string& appId);

    // Installed, supporting the interface, answering Success, nothing received.
    void resetForTesting();

private:
    Partner() = default;
    std::string answerUrl(const BaseReq& req, const std::string& appId);

    bool installed_ = true;
    bool supportsApi_ = true;
    Answer answer_ = Answer::Success;
    std::string authCode_;
    int codesIssued_ = 0;
    std::vector<std::shared_ptr<const BaseReq>> received_;
    std::vector<std::string> answered_;
    std::uint64_t generation_ = 0;
    std::uint64_t paymentsSettled_ = 0;
};

} // namespace sdk::wechat
