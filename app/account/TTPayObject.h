#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/sdk/wechat/ApiDelegate.h"
#include "platform/sdk/wechat/Response.h"

class KVRWeChatPayInfo;

// The screen waiting for a WeChat payment: 0 when WeChat reports the payment done, 1 for any other outcome.
class TTPayObjectDelegate {
public:
    virtual ~TTPayObjectDelegate() = default;
    virtual void payResult(int result) = 0;
};

// The screen waiting for a WeChat authorisation (sign in with WeChat).
class TTSendAuthObjectDelegate {
public:
    virtual ~TTSendAuthObjectDelegate() = default;
    virtual void sendAuthResult(const sdk::wechat::SendAuthResp& response) = 0;
};

// The app's one receiver of WeChat's answers (the app delegate passes it with every URL WeChat hands back). Pay
// results go to `delegate`, authorisation results to `sendDelegate`, both held weakly: an answer for a screen
// that has gone reaches nobody, and an answer is never kept to be handed to a receiver set later. Answers to
// shared messages are ignored. Main thread only.
class TTPayObject : public sdk::wechat::ApiDelegate {
public:
    static TTPayObject& sharedPayObject();
    TTPayObject(const TTPayObject&) = delete;
    TTPayObject& operator=(const TTPayObject&) = delete;

    std::shared_ptr<TTPayObjectDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TTPayObjectDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<TTSendAuthObjectDelegate> sendDelegate() const { return sendDelegate_.lock(); }
    void setSendDelegate(std::weak_ptr<TTSendAuthObjectDelegate> delegate) { sendDelegate_ = std::move(delegate); }

    // Fills a WeChat pay request from the server's payment data and hands it to WeChat. False, and nothing sent,
    // when the time stamp is not an unsigned 32-bit decimal number or WeChat refuses the request.
    bool payOrderByWeChat(const KVRWeChatPayInfo& info);
    // The pay request's time stamp: decimal digits only, at most 4294967295.
    static std::optional<std::uint32_t> timeStampFromText(const std::optional<std::string>& text);

    void onResp(const sdk::wechat::BaseResp& resp) override;

    // The last answer of each kind that arrived, for observation only (never delivered later).
    const std::shared_ptr<const sdk::wechat::PayResp>& lastPayResponse() const { return lastPay_; }
    const std::shared_ptr<const sdk::wechat::SendAuthResp>& lastAuthResponse() const { return lastAuth_; }

    void resetForTesting();

private:
    TTPayObject() = default;

    std::weak_ptr<TTPayObjectDelegate> delegate_;
    std::weak_ptr<TTSendAuthObjectDelegate> sendDelegate_;
    std::shared_ptr<const sdk::wechat::PayResp> lastPay_;
    std::shared_ptr<const sdk::wechat::SendAuthResp> lastAuth_;
};
