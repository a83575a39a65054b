#include "app/account/KVRBindingPhoneNumVController.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "app/account/KVREasyNavBar.h"
#include "app/account/KVRLoginMaster.h"
#include "app/account/KVRSignInSupport.h"
#include "app/api/KVRAPIs.h"
#include "app/api/records/KVRUser.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/UIViewControllerLoading.h"
#include "platform/base/Timer.h"
#include "platform/base/Utf16Text.h"
#include "platform/base/ValueReading.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"

namespace {

const ui::Color kBindingGrey = ui::Color::fromRGB255(134, 134, 134);
const ui::Color kBindingBorder = ui::Color::fromRGB255(172, 172, 172);

std::shared_ptr<ui::Label> bindingLabel(const ui::Rect& frame, const std::string& text) {
    auto label = ui::Label::create(frame);
    label->setText(text);
    label->setTextColor(kBindingGrey);
    label->setTextAlignment(ui::TextAlignment::Left);
    return label;
}

std::shared_ptr<ui::TextField> bindingField(const ui::Rect& frame) {
    auto field = ui::TextField::create(frame);
    field->setTextColor(kBindingGrey);
    field->setFont(ui::Font::systemFont(16));
    field->setKeyboardType(ui::KeyboardType::NumberPad);
    field->setTextAlignment(ui::TextAlignment::Left);
    return field;
}

std::optional<std::string> bindingNonEmpty(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    return text;
}

} // namespace

KVRBindingPhoneNumVController::KVRBindingPhoneNumVController() = default;

KVRBindingPhoneNumVController::~KVRBindingPhoneNumVController() {
    if (timer_) timer_->invalidate();
}

void KVRBindingPhoneNumVController::viewDidLoad() {
    KVRPageTrackingViewController::viewDidLoad();
    buildViews();
    times_ = kIdleTimes;
}

void KVRBindingPhoneNumVController::viewWillAppear(bool animated) {
    KVRPageTrackingViewController::viewWillAppear(animated);
    setHidesBottomBarWhenPushed(true);
    hiddenBar_.hide(*this);
}

void KVRBindingPhoneNumVController::viewWillDisappear(bool animated) {
    KVRPageTrackingViewController::viewWillDisappear(animated);
    hiddenBar_.leave(*this);
}

void KVRBindingPhoneNumVController::setReadyLook(ui::Button& button) {
    button.setBackgroundColor(ui::Color::fromRGB255(180, 149, 103));
    button.setTitleColor(ui::Color::fromRGB255(237, 237, 237));
    button.setBorderColor(ui::Color::clear());
}

void KVRBindingPhoneNumVController::setSentLook(ui::Button& button) {
    button.setBackgroundColor(ui::Color::white());
    button.setTitleColor(kBindingGrey);
    button.setBorderColor(ui::Color::fromRGB255(56, 49, 49));
}

void KVRBindingPhoneNumVController::buildViews() {
    auto root = view();
    const double width = root->bounds().width();
    root->setBackgroundColor(ui::Color::fromRGB255(237, 237, 237));
    std::weak_ptr<KVRBindingPhoneNumVController> weak =
        std::static_pointer_cast<KVRBindingPhoneNumVController>(shared_from_this());
    const auto action = [weak](void (KVRBindingPhoneNumVController::*method)()) {
        return [weak, method](ui::Control&) {
            if (auto self = weak.lock()) ((*self).*method)();
        };
    };

    navBar_ = std::make_shared<KVREasyNavBar>();
    navBar_->tittleLable()->setText(kTitle);
    navBar_->backBtn()->addAction(ui::ControlEvent::TouchUpInside, action(&KVRBindingPhoneNumVController::backBtnPress));
    root->addSubview(navBar_);

    auto notice = ui::Label::create({20, navBar_->frame().maxY(), width - 40, 60});
    notice->setFont(ui::Font::named("Helvetica", 15));
    notice->setTextColor(kBindingGrey);
    notice->setLineBreakMode(ui::LineBreakMode::WordWrap);
    notice->setNumberOfLines(0);
    notice->setText(kNoticeText);
    root->addSubview(notice);

    auto panel = ui::View::create({0, notice->frame().maxY(), width, 90});
    panel->setBackgroundColor(ui::Color::white());
    root->addSubview(panel);
    const double half = panel->bounds().height() / 2;

    panel->addSubview(bindingLabel({20, 0, 80, half}, "手机号码"));
    userName_ = bindingField({100, 0, width - 120, half});
    userName_->setAccessibilityIdentifier("userName");
    userName_->addAction(ui::ControlEvent::EditingChanged, action(&KVRBindingPhoneNumVController::userNameTextFieldDidChange));
    panel->addSubview(userName_);

    auto divider = ui::View::create({10, half - 1, width - 10, 1});
    divider->setBackgroundColor(ui::Color::fromRGB255(233, 233, 233, 0.7));
    panel->addSubview(divider);

    panel->addSubview(bindingLabel({20, half + 1, 80, half}, "验证码"));
    securityFiled_ = bindingField({100, half + 1, width / 2, half});
    securityFiled_->setAccessibilityIdentifier("securityFiled");
    securityFiled_->addAction(ui::ControlEvent::EditingChanged, action(&KVRBindingPhoneNumVController::securityFiledDidChange));
    panel->addSubview(securityFiled_);

    securityBtn_ = ui::Button::create(ui::ButtonType::Custom, {width - 10 - 104, half + 5, 104, 35});
    securityBtn_->setTitle("获取验证码");
    securityBtn_->setTitleColor(kBindingGrey);
    securityBtn_->titleLabel()->setFont(ui::Font::systemFont(14));
    securityBtn_->setBorderWidth(1);
    securityBtn_->setBorderColor(kBindingBorder);
    securityBtn_->setCornerRadius(3);
    securityBtn_->setAccessibilityIdentifier("securityBtn");
    securityBtn_->addAction(ui::ControlEvent::TouchUpInside, action(&KVRBindingPhoneNumVController::securityBtnPress));
    panel->addSubview(securityBtn_);

    // "59 秒后重新获取": the seconds' right edge on the text's left edge, the text centred at W / 2 + 15.
    const double textX = width / 2 + 15 - 105.0 / 2;
    secondstrLable_ = ui::Label::create({textX, panel->frame().maxY() + 5, 105, 35});
    secondstrLable_->setText("秒后重新获取");
    secondstrLable_->setTextAlignment(ui::TextAlignment::Left);
    secondstrLable_->setTextColor(kBindingGrey);
    secondstrLable_->setHidden(true);
    secondstrLable_->setAccessibilityIdentifier("secondstrLable");
    root->addSubview(secondstrLable_);
    secondLable_ = ui::Label::create({textX - 30, panel->frame().maxY() + 5, 30, 35});
    secondLable_->setTextAlignment(ui::TextAlignment::Right);
    secondLable_->setTextColor(ui::Color::fromRGB255(253, 98, 98));
    secondLable_->setHidden(true);
    secondLable_->setAccessibilityIdentifier("secondLable");
    root->addSubview(secondLable_);

    endBtn_ = ui::Button::create(ui::ButtonType::Custom, {100, panel->frame().maxY() + 55, width - 200, 35});
    endBtn_->setTitle(" 完成验证 ");
    endBtn_->setTitleColor(kBindingGrey);
    endBtn_->setBorderWidth(1);
    endBtn_->setBorderColor(kBindingBorder);
    endBtn_->setCornerRadius(3);
    endBtn_->setAccessibilityIdentifier("endBtn");
    endBtn_->addAction(ui::ControlEvent::TouchUpInside, action(&KVRBindingPhoneNumVController::endBtnPress));
    root->addSubview(endBtn_);

    auto tap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = weak.lock()) self->viewTapped();
    });
    tap->setCancelsTouchesInView(false);
    root->addGestureRecognizer(tap);
}

void KVRBindingPhoneNumVController::viewTapped() {
    securityFiled_->endEditing(true);
    userName_->endEditing(true);
}

void KVRBindingPhoneNumVController::userNameTextFieldDidChange() {
    if (base::utf16Length(userName_->text()) >= 11) {
        userName_->setText(base::cutToUtf16Length(userName_->text(), 11));
        setReadyLook(*securityBtn_);
    }
}

void KVRBindingPhoneNumVController::securityFiledDidChange() {
    if (base::utf16Length(securityFiled_->text()) >= 6) {
        securityFiled_->setText(base::cutToUtf16Length(securityFiled_->text(), 6));
        setReadyLook(*endBtn_);
    }
}

void KVRBindingPhoneNumVController::showAlert(const std::string& title, const std::string& message) {
    ui::AlertView::create(title, message, {}, std::string("确定"))->show();
}

void KVRBindingPhoneNumVController::showToast(const std::string& text) {
    UIViewControllerLoading::showHUDWithText(*this, text);
}

void KVRBindingPhoneNumVController::showLoading() {
    requestRunning_ = true;
    UIViewControllerLoading::showLoadingHUDWithText(*this, "");
}

void KVRBindingPhoneNumVController::hideLoading() {
    requestRunning_ = false;
    UIViewControllerLoading::hideAllHUD(*this);
}

void KVRBindingPhoneNumVController::securityBtnPress() {
    if (requestRunning_) return;
    if (times_ != kIdleTimes) {
        showAlert("提示", "验证码已发送到您手机，请耐心等待！");
        return;
    }
    if (!KVRLoginMaster::judgmentUserPhoneNum(userName_->text())) {
        showAlert("提示", "手机号不正确");
        return;
    }
    showLoading();
    auto self = std::static_pointer_cast<KVRBindingPhoneNumVController>(shared_from_this());
    KVRAPIs::sharedKVRAPIs().getSendCodeWithParameters(
        {{"mobile", userName_->text()}, {"type", "1"}},
        [self](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            self->hideLoading();
            if (!data) {
                self->showToast(error ? KVRSignInSupport::kNetworkErrorText : KVRSignInSupport::kLoadFailedText);
                return;
            }
            if (base::integerValue(*data) != 1) return;
            setSentLook(*self->securityBtn_);
            if (self->timer_) self->timer_->invalidate();
            std::weak_ptr<KVRBindingPhoneNumVController> weak = self;
            self->timer_ = base::Timer::scheduled(1.0, true, [weak](base::Timer& timer) {
                if (auto screen = weak.lock()) {
                    screen->timerFireMethod();
                } else {
                    timer.invalidate();
                }
            });
            self->showAlert("提示", "验证码已发送到您的手机，请输入验证码!");
        });
}

void KVRBindingPhoneNumVController::timerFireMethod() {
    --times_;
    if (times_ < 0) {
        times_ = kIdleTimes;
        secondLable_->setHidden(true);
        secondstrLable_->setHidden(true);
        secondLable_->setText("");
        securityFiled_->setPlaceholder("请输入验证码");
        if (timer_) timer_->invalidate();
        timer_.reset();
        return;
    }
    secondLable_->setHidden(false);
    secondstrLable_->setHidden(false);
    secondLable_->setText(std::to_string(times_));
}

base::Json KVRBindingPhoneNumVController::bindingParameters(const std::string& mobile, const std::string& code,
                                                           const std::shared_ptr<KVRUser>& user) {
    base::Json parameters = {{"mobile", mobile}, {"code", code}};
    if (user) {
        if (auto device = bindingNonEmpty(user->device_id)) parameters["device_id"] = *device;
        if (auto unionId = bindingNonEmpty(user->weixin_unionid)) parameters["weixin_unionid"] = *unionId;
    }
    return parameters;
}

void KVRBindingPhoneNumVController::endBtnPress() {
    if (requestRunning_) return;
    if (!KVRLoginMaster::judgmentUserPhoneNum(userName_->text()) || base::utf16Length(securityFiled_->text()) != 6) {
        showAlert("提示", kBadInputText);
        return;
    }
    auto delegate = AppDelegate::appDelegate();
    const base::Json parameters =
        bindingParameters(userName_->text(), securityFiled_->text(), delegate ? delegate->user() : nullptr);
    showLoading();
    auto self = std::static_pointer_cast<KVRBindingPhoneNumVController>(shared_from_this());
    KVRAPIs::sharedKVRAPIs().weXinBingingNumWithParameters(
        parameters, [self](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            self->hideLoading();
            if (!data) {
                self->showToast(error ? KVRSignInSupport::kNetworkErrorText : KVRSignInSupport::kLoadFailedText);
                return;
            }
            auto user = KVRSignInSupport::userFromReply(data);
            if (!user) {
                self->showAlert("登录失败", "手机号或验证码输入错误，请再次登录！");
                return;
            }
            KVRSignInSupport::installUser(user);
            self->showAlert("提示", kBoundText);
            self->close(true);
        });
}

void KVRBindingPhoneNumVController::close(bool succeeded) {
    if (closed_) return;
    closed_ = true;
    dismissViewController(true);
    if (LoginMannger) LoginMannger(succeeded);
}

void KVRBindingPhoneNumVController::backBtnPress() {
    if (closed_) return;
    if (auto navigation = navigationController()) navigation->popViewController(true);
    close(false);
}
