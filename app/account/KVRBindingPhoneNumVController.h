#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/kit/KVRPageTrackingViewController.h"
#include "app/kit/TTHiddenNavigationBar.h"
#include "platform/base/Json.h"

namespace base {
class Timer;
}
namespace ui {
class Button;
class Label;
class TextField;
} // namespace ui

class KVRUser;
class KVREasyNavBar;

// The modal phone-binding screen the bound-phone gate presents: a mobile number and an SMS code bind the number
// to the current member; the server's record becomes the new signed-in user. Calls LoginMannger exactly once: true
// after a successful binding, false on back. Main thread only.
class KVRBindingPhoneNumVController : public KVRPageTrackingViewController {
public:
    static constexpr int kIdleTimes = 60;
    static constexpr const char* kTitle = "绑定手机号";
    static constexpr const char* kNoticeText =
        "为了您的账户安全，请绑定手机号。Kelvora承诺，不会在任何地方泄露您的手机号。";
    static constexpr const char* kBadInputText = "请输入正确的手机号和验证码！!";
    static constexpr const char* kBoundText = "绑定手机成功，请您继续购物！";

    KVRBindingPhoneNumVController();
    ~KVRBindingPhoneNumVController() override;
    std::string typeName() const override { return "KVRBindingPhoneNumVController"; }

    // The gate's continuation; may be empty.
    std::function<void(bool succeeded)> LoginMannger;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void backBtnPress();
    void viewTapped();
    void securityBtnPress();
    void endBtnPress();
    void userNameTextFieldDidChange();
    void securityFiledDidChange();
    void timerFireMethod();

    // The binding request's parameters: `device_id` and `weixin_unionid` only when the user has them.
    static base::Json bindingParameters(const std::string& mobile, const std::string& code,
                                        const std::shared_ptr<KVRUser>& user);

    int times() const { return times_; }
    const std::shared_ptr<ui::TextField>& securityFiled() const { return securityFiled_; }
    const std::shared_ptr<ui::TextField>& userName() const { return userName_; }
    const std::shared_ptr<ui::Button>& securityBtn() const { return securityBtn_; }
    const std::shared_ptr<ui::Button>& endBtn() const { return endBtn_; }
    const std::shared_ptr<ui::Label>& secondLable() const { return secondLable_; }
    const std::shared_ptr<ui::Label>& secondstrLable() const { return secondstrLable_; }

private:
    void buildViews();
    void close(bool succeeded);
    void showAlert(const std::string& title, const std::string& message);
    void showToast(const std::string& text);
    void showLoading();
    void hideLoading();
    static void setReadyLook(ui::Button& button);
    static void setSentLook(ui::Button& button);

    int times_ = kIdleTimes;
    bool requestRunning_ = false;
    bool closed_ = false;
    std::shared_ptr<base::Timer> timer_;
    std::shared_ptr<KVREasyNavBar> navBar_;
    std::shared_ptr<ui::TextField> securityFiled_;
    std::shared_ptr<ui::TextField> userName_;
    std::shared_ptr<ui::Button> securityBtn_;
    std::shared_ptr<ui::Button> endBtn_;
    std::shared_ptr<ui::Label> secondLable_;
    std::shared_ptr<ui::Label> secondstrLable_;
    TTHiddenNavigationBar hiddenBar_;
};
