#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/account/TTPayObject.h"
#include "app/kit/KVRPageTrackingViewController.h"
#include "app/kit/TTHiddenNavigationBar.h"
#include "platform/base/Json.h"

namespace base {
class Timer;
}
namespace net {
class HttpClient;
}
namespace ui {
class Button;
class Label;
class TextField;
class View;
} // namespace ui

class KVREasyNavBar;

// The modal sign-in screen the login gate presents: a mobile number with an SMS or voice code, or WeChat. On
// success it installs the new member, closes, and calls LoginMannger with true; back calls it with false. It is
// called exactly once. Main thread only; the two WeChat OAuth fetches run on the HTTP worker and come back here.
class KVRLoginViewController : public KVRPageTrackingViewController, public TTSendAuthObjectDelegate {
public:
    static constexpr int kIdleTimes = 60;
    static constexpr std::size_t kPhoneLength = 11;
    static constexpr std::size_t kCodeLength = 6;

    static constexpr const char* kTitle = "绑定手机登录";
    static constexpr const char* kCodeSentText = "验证码已发送到您的手机，请输入验证码!";
    static constexpr const char* kCodeWaitText = "验证码已发送到您手机，请耐心等待！";
    static constexpr const char* kCallingText = "电话拨打中，请注意来电！";
    static constexpr const char* kBadPhoneText = "手机号不正确";
    static constexpr const char* kBadInputText = "请输入正确的手机号和验证码！";
    static constexpr const char* kSignInFailedTitle = "登录失败";
    static constexpr const char* kSignInFailedText = "手机号或验证码输入错误，请再次登录！";
    static constexpr const char* kWeChatFailedText = "绑定微信号失败，网络错误请重试！";
    static constexpr const char* kWeChatSucceededText = "绑定微信号成功，请您继续购物！";

    KVRLoginViewController();
    ~KVRLoginViewController() override;
    std::string typeName() const override { return "KVRLoginViewController"; }

    // The gate's continuation; may be empty.
    std::function<void(bool succeeded)> LoginMannger;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // --- Actions (also what the controls call).
    void backBtnPress();
    void viewTapped();
    void securityBtnPress();
    void desBtnPress();
    void endBtnPress();
    void userNameTextFieldDidChange();
    void securityFiledDidChange();
    void timerFireMethod();
    void sendAuthRequest();

    // --- WeChat sign-in steps.
    void sendAuthResult(const sdk::wechat::SendAuthResp& response) override;
    void getAccessTokenWithCode(const std::string& code);
    void getUserInfoWithAccessToken(const std::string& accessToken, const std::string& openId);
    void weiXinLogin(const base::Json& profile);
    // Fetches a refreshed token and reads the reply; nothing in the app uses the answer yet.
    void getAccessTokenWithRefreshToken(const std::string& refreshToken);

    // The OAuth URLs, every value percent-escaped as a form value.
    static std::string accessTokenUrl(const std::string& code);
    static std::string userInfoUrl(const std::string& accessToken, const std::string& openId);
    static std::string refreshTokenUrl(const std::string& refreshToken);
    // The server sign-in's parameters from a WeChat profile: only the keys the profile holds (null left out).
    static base::Json weiXinLoginParameters(const base::Json& profile);

    static bool judgmentUserPhoneNum(const std::string& text);

    int times() const { return times_; }
    const std::shared_ptr<ui::TextField>& securityFiled() const { return securityFiled_; }
    const std::shared_ptr<ui::TextField>& userName() const { return userName_; }
    const std::shared_ptr<ui::Button>& securityBtn() const { return securityBtn_; }
    const std::shared_ptr<ui::Button>& endBtn() const { return endBtn_; }
    const std::shared_ptr<ui::Button>& weChatBar() const { return weChatBar_; }

private:
    enum class CodeKind { Sms, Voice };
    void askForCode(CodeKind kind);
    void codeSent(CodeKind kind);
    void finishSignIn(const std::shared_ptr<const base::Json>& data);
    void close(bool succeeded);
    void showAlert(const std::string& title, const std::string& message);
    void showToast(const std::string& text);
    void showLoading();
    void hideLoading();
    // GETs an OAuth URL; `done` gets the body, or nothing when the fetch failed.
    void fetchOAuth(const std::string& url, std::function<void(std::optional<std::string> body)> done);
    void buildViews();
    void buildWeChatBar();

    int times_ = kIdleTimes;
    bool requestRunning_ = false;
    bool closed_ = false;
    std::shared_ptr<base::Timer> timer_;
    std::unique_ptr<net::HttpClient> oauthClient_;
    std::shared_ptr<KVREasyNavBar> navBar_;
    std::shared_ptr<ui::TextField> securityFiled_;
    std::shared_ptr<ui::TextField> userName_;
    std::shared_ptr<ui::Button> securityBtn_;
    std::shared_ptr<ui::Button> endBtn_;
    std::shared_ptr<ui::Button> desBtn_;
    std::shared_ptr<ui::Button> weChatBar_;
    std::shared_ptr<ui::View> weChatLine_;
    TTHiddenNavigationBar hiddenBar_;
};
