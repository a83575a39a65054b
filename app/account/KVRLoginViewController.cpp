#include "app/account/KVRLoginViewController.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "app/account/KVREasyNavBar.h"
#include "app/account/KVRLoginMaster.h"
#include "app/account/KVRSignInSupport.h"
#include "app/account/KVRWeChatConfig.h"
#include "app/api/KVRAPIs.h"
#include "app/api/records/KVRUser.h"
#include "app/kit/UIDeviceExtensions.h"
#include "app/kit/UIViewControllerLoading.h"
#include "platform/base/Timer.h"
#include "platform/base/UrlEscaping.h"
#include "platform/base/Utf16Text.h"
#include "platform/base/ValueReading.h"
#include "platform/net/DownloadLimits.h"
#include "platform/net/HttpClient.h"
#include "platform/sdk/wechat/Api.h"
#include "platform/sdk/wechat/Request.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"

namespace {

const ui::Color kLoginRed = ui::Color::fromRGB255(221, 39, 39);
const ui::Color kLoginBorderGrey = ui::Color::fromRGB255(189, 189, 189);

std::string loginEscaped(const std::string& value) {
    return base::percentEscape(value, base::UrlAllowedCharacters::formValue());
}

// A non-empty text under `key` of an object, else nothing.
std::optional<std::string> loginTextValue(const base::Json& object, const char* key) {
    const base::Json* value = base::objectForKeyNotNull(object, key);
    if (!value || !value->is_string() || value->get_ref<const std::string&>().empty()) return std::nullopt;
    return value->get<std::string>();
}

std::shared_ptr<ui::TextField> loginField(const ui::Rect& frame, const std::string& placeholder) {
    auto field = ui::TextField::create(frame);
    field->setFont(ui::Font::systemFont(16));
    field->setKeyboardType(ui::KeyboardType::NumberPad);
    field->setTextAlignment(ui::TextAlignment::Left);
    field->setBorderWidth(1);
    field->setBorderColor(kLoginBorderGrey);
    field->setCornerRadius(4);
    field->setPlaceholder(placeholder);
    return field;
}

} // namespace

KVRLoginViewController::KVRLoginViewController() = default;

KVRLoginViewController::~KVRLoginViewController() {
    if (timer_) timer_->invalidate();
}

bool KVRLoginViewController::judgmentUserPhoneNum(const std::string& text) {
    return KVRLoginMaster::judgmentUserPhoneNum(text);
}

void KVRLoginViewController::viewDidLoad() {
    KVRPageTrackingViewController::viewDidLoad();
    buildViews();
    times_ = kIdleTimes;
}

void KVRLoginViewController::viewWillAppear(bool animated) {
    KVRPageTrackingViewController::viewWillAppear(animated);
    setHidesBottomBarWhenPushed(true);
    hiddenBar_.hide(*this);
}

void KVRLoginViewController::viewWillDisappear(bool animated) {
    KVRPageTrackingViewController::viewWillDisappear(animated);
    hiddenBar_.leave(*this);
}

void KVRLoginViewController::buildViews() {
    auto root = view();
    const double width = root->bounds().width();
    root->setBackgroundColor(ui::Color::white());
    std::weak_ptr<KVRLoginViewController> weak =
        std::static_pointer_cast<KVRLoginViewController>(shared_from_this());

    navBar_ = std::make_shared<KVREasyNavBar>();
    navBar_->tittleLable()->setText(kTitle);
    navBar_->backBtn()->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->backBtnPress();
    });
    root->addSubview(navBar_);

    auto prompt = ui::Label::create({18, navBar_->frame().maxY() + 18, 250, 35});
    prompt->setText(" 请输入手机号登录");
    root->addSubview(prompt);

    auto panel = ui::View::create({0, prompt->frame().maxY() + 18, width, 105});
    panel->setBackgroundColor(ui::Color::white());
    root->addSubview(panel);

    userName_ = loginField({18, 0, width - 36, 45}, " 请输入手机号码");
    userName_->setAccessibilityIdentifier("userName");
    userName_->addAction(ui::ControlEvent::EditingChanged, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->userNameTextFieldDidChange();
    });
    panel->addSubview(userName_);

    securityFiled_ = loginField({18, 15 + panel->bounds().height() / 2, width - 36, 45}, " 请输入验证码");
    securityFiled_->setAccessibilityIdentifier("securityFiled");
    securityFiled_->addAction(ui::ControlEvent::EditingChanged, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->securityFiledDidChange();
    });
    panel->addSubview(securityFiled_);

    const ui::Rect codeFrame = securityFiled_->frame();
    securityBtn_ = ui::Button::create(ui::ButtonType::Custom,
                                      {codeFrame.maxX() - 4 - 100, codeFrame.midY() - 17.5, 100, 35});
    securityBtn_->setTitle(" 获取验证码 ");
    securityBtn_->setTitleColor(kLoginRed);
    securityBtn_->setCornerRadius(3);
    securityBtn_->setClipsToBounds(true);
    securityBtn_->setAccessibilityIdentifier("securityBtn");
    securityBtn_->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->securityBtnPress();
    });
    panel->addSubview(securityBtn_);

    auto divider = ui::View::create({securityBtn_->frame().minX() - 1, codeFrame.minY(), 1, codeFrame.height()});
    divider->setBackgroundColor(kLoginBorderGrey);
    panel->addSubview(divider);

    const double endWidth = 1.3 * width / 3;
    endBtn_ = ui::Button::create(ui::ButtonType::Custom, {(width - endWidth) / 2, panel->frame().maxY() + 60, endWidth, 35});
    endBtn_->setBackgroundColor(kLoginRed);
    endBtn_->setTitle("登录");
    endBtn_->setTitleColor(ui::Color::white());
    endBtn_->setCornerRadius(4);
    endBtn_->setAccessibilityIdentifier("endBtn");
    endBtn_->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->endBtnPress();
    });
    root->addSubview(endBtn_);

    desBtn_ = ui::Button::create(ui::ButtonType::Custom, {18, endBtn_->frame().maxY() + 15, width - 36, 70});
    desBtn_->setAccessibilityIdentifier("desBtnPress");
    auto hint = ui::Label::create(desBtn_->bounds());
    hint->setTextAlignment(ui::TextAlignment::Center);
    hint->setNumberOfLines(0);
    hint->setLineBreakMode(ui::LineBreakMode::WordWrap);
    ui::AttributedString text("如果您长时间收不到验证码\n可以使用语音验证方式获取");
    text.setFont(ui::Font::systemFont(13), {0, 25});
    text.setFont(ui::Font::systemFont(16), {17, 4});
    text.setForegroundColor(kLoginRed, {17, 4});
    hint->setAttributedText(text);
    hint->setUserInteractionEnabled(false);
    desBtn_->addSubview(hint);
    desBtn_->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->desBtnPress();
    });
    root->addSubview(desBtn_);

    buildWeChatBar();

    auto tap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = weak.lock()) self->viewTapped();
    });
    tap->setCancelsTouchesInView(false);
    root->addGestureRecognizer(tap);
}

void KVRLoginViewController::buildWeChatBar() {
    auto root = view();
    const double width = root->bounds().width();
    const double height = root->bounds().height();
    std::weak_ptr<KVRLoginViewController> weak =
        std::static_pointer_cast<KVRLoginViewController>(shared_from_this());

    weChatLine_ = ui::View::create({0, height - 49 - 0.5, width, 0.5});
    weChatLine_->setBackgroundColor(ui::Color::fromRGB255(134, 134, 134));
    root->addSubview(weChatLine_);

    weChatBar_ = ui::Button::create(ui::ButtonType::Custom, {0, height - 49, width, 49});
    weChatBar_->setBackgroundImage(ui::Image::solid(ui::Color::white()));
    weChatBar_->setBackgroundImage(ui::Image::solid(ui::Color::fromRGB255(135, 136, 137)), ui::ControlState::Highlighted);
    weChatBar_->setAccessibilityIdentifier("sendAuthRequest");
    weChatBar_->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->sendAuthRequest();
    });
    const double stripWidth = (width - 40) / 3;
    auto strip = ui::View::create({(width - stripWidth) / 2, 0, stripWidth, 49});
    strip->setBackgroundColor(ui::Color::clear());
    strip->setUserInteractionEnabled(false);
    auto image = ui::Image::named("wechatSmall");
    const ui::Size imageSize = image ? image->size() : ui::Size{0, 0};
    auto icon = ui::ImageView::create(image);
    icon->setFrame({0, (49 - imageSize.height) / 2, imageSize.width, imageSize.height});
    icon->setUserInteractionEnabled(false);
    strip->addSubview(icon);
    auto label = ui::Label::create({imageSize.width, 0, stripWidth - imageSize.width, 49});
    label->setText("微信登录");
    label->setFont(ui::Font::systemFont(14));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setUserInteractionEnabled(false);
    strip->addSubview(label);
    weChatBar_->addSubview(strip);
    root->addSubview(weChatBar_);

    const bool weChatReady = sdk::wechat::Api::isWXAppInstalled() && sdk::wechat::Api::isWXAppSupportApi();
    weChatBar_->setHidden(!weChatReady);
    weChatLine_->setHidden(!weChatReady);
}

// --- Input.

void KVRLoginViewController::viewTapped() {
    securityFiled_->endEditing(true);
    userName_->endEditing(true);
}

void KVRLoginViewController::userNameTextFieldDidChange() {
    if (base::utf16Length(userName_->text()) >= kPhoneLength) {
        userName_->setText(base::cutToUtf16Length(userName_->text(), kPhoneLength));
    }
}

void KVRLoginViewController::securityFiledDidChange() {
    if (base::utf16Length(securityFiled_->text()) >= kCodeLength) {
        securityFiled_->setText(base::cutToUtf16Length(securityFiled_->text(), kCodeLength));
    }
}

// --- Messages.

void KVRLoginViewController::showAlert(const std::string& title, const std::string& message) {
    ui::AlertView::create(title, message, {}, std::string("确定"))->show();
}

void KVRLoginViewController::showToast(const std::string& text) { UIViewControllerLoading::showHUDWithText(*this, text); }

void KVRLoginViewController::showLoading() {
    requestRunning_ = true;
    UIViewControllerLoading::showLoadingHUDWithText(*this, "");
}

void KVRLoginViewController::hideLoading() {
    requestRunning_ = false;
    UIViewControllerLoading::hideAllHUD(*this);
}

// --- Codes and the countdown.

void KVRLoginViewController::securityBtnPress() { askForCode(CodeKind::Sms); }

void KVRLoginViewController::desBtnPress() { askForCode(CodeKind::Voice); }

void KVRLoginViewController::askForCode(CodeKind kind) {
    if (requestRunning_) return;
    if (times_ != kIdleTimes) {
        showAlert("提示", kind == CodeKind::Sms ? kCodeWaitText : kCallingText);
        return;
    }
    if (!judgmentUserPhoneNum(userName_->text())) {
        showAlert("提示", kBadPhoneText);
        return;
    }
    showLoading();
    const base::Json parameters = {{"mobile", userName_->text()}, {"type", "1"}};
    auto self = std::static_pointer_cast<KVRLoginViewController>(shared_from_this());
    auto done = [self, kind](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
        self->hideLoading();
        if (!data) {
            self->showToast(error ? KVRSignInSupport::kNetworkErrorText : KVRSignInSupport::kLoadFailedText);
            return;
        }
        if (base::integerValue(*data) == 1) self->codeSent(kind);
    };
    if (kind == CodeKind::Sms) {
        KVRAPIs::sharedKVRAPIs().getSendCodeWithParameters(parameters, done);
    } else {
        KVRAPIs::sharedKVRAPIs().getSendSoundCodeWithParameters(parameters, done);
    }
}

void KVRLoginViewController::codeSent(CodeKind kind) {
    // The sent look stays for the life of the screen.
    securityBtn_->setBackgroundColor(ui::Color::white());
    securityBtn_->setTitleColor(ui::Color::fromRGB255(56, 49, 49));
    if (timer_) timer_->invalidate();
    std::weak_ptr<KVRLoginViewController> weak =
        std::static_pointer_cast<KVRLoginViewController>(shared_from_this());
    timer_ = base::Timer::scheduled(1.0, true, [weak](base::Timer& timer) {
        if (auto self = weak.lock()) {
            self->timerFireMethod();
        } else {
            timer.invalidate();
        }
    });
    showAlert("提示", kind == CodeKind::Sms ? kCodeSentText : kCallingText);
}

void KVRLoginViewController::timerFireMethod() {
    --times_;
    if (times_ < 0) {
        times_ = kIdleTimes;
        securityFiled_->setPlaceholder("请输入验证码");
        if (timer_) timer_->invalidate();
        timer_.reset();
        return;
    }
    securityFiled_->setPlaceholder(std::to_string(times_) + "s后可重新发送");
}

// --- Mobile sign-in.

void KVRLoginViewController::endBtnPress() {
    if (requestRunning_) return;
    if (!judgmentUserPhoneNum(userName_->text()) || base::utf16Length(securityFiled_->text()) != kCodeLength) {
        showAlert("提示", kBadInputText);
        return;
    }
    showLoading();
    const base::Json parameters = {{"mobile", userName_->text()},
                                   {"code", securityFiled_->text()},
                                   {"device_id", UIDeviceExtensions::uniqueIdentifier()}};
    auto self = std::static_pointer_cast<KVRLoginViewController>(shared_from_this());
    KVRAPIs::sharedKVRAPIs().getVerifyCodeWithParameters(
        parameters, [self](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            self->hideLoading();
            if (!data) {
                self->showToast(error ? KVRSignInSupport::kNetworkErrorText : KVRSignInSupport::kLoadFailedText);
                return;
            }
            self->finishSignIn(data);
        });
}

void KVRLoginViewController::finishSignIn(const std::shared_ptr<const base::Json>& data) {
    auto user = KVRSignInSupport::userFromReply(data);
    if (!user) {
        showAlert(kSignInFailedTitle, kSignInFailedText);
        return;
    }
    KVRSignInSupport::installUser(user);
    // The reward is granted when "is_flow" reads as the integer 1: the number, the text or true.
    const base::Json* isFlow = base::objectForKeyNotNull(*data, "is_flow");
    if (isFlow && base::integerValue(*isFlow) == 1) {
        const base::Json* flowCount = base::objectForKeyNotNull(*data, "flow_count");
        auto self = std::static_pointer_cast<KVRLoginViewController>(shared_from_this());
        KVRSignInSupport::showFlowPopup(flowCount ? base::integerValue(*flowCount) : 0, [self] { self->close(true); });
        return;
    }
    close(true);
}

void KVRLoginViewController::close(bool succeeded) {
    if (closed_) return;
    closed_ = true;
    dismissViewController(true);
    if (LoginMannger) LoginMannger(succeeded);
}

void KVRLoginViewController::backBtnPress() {
    if (closed_) return;
    if (auto navigation = navigationController()) navigation->popViewController(true);
    close(false);
}

// --- WeChat sign-in.

std::string KVRLoginViewController::accessTokenUrl(const std::string& code) {
    return KVRWeChatConfig::oauthBaseUrl() + "/sns/oauth2/access_token?appid=" + loginEscaped(KVRWeChatConfig::kAppId) +
           "&secret=" + loginEscaped(KVRWeChatConfig::kAppSecret) + "&code=" + loginEscaped(code) +
           "&grant_type=authorization_code";
}

std::string KVRLoginViewController::userInfoUrl(const std::string& accessToken, const std::string& openId) {
    return KVRWeChatConfig::oauthBaseUrl() + "/sns/userinfo?access_token=" + loginEscaped(accessToken) +
           "&openid=" + loginEscaped(openId);
}

std::string KVRLoginViewController::refreshTokenUrl(const std::string& refreshToken) {
    return KVRWeChatConfig::oauthBaseUrl() + "/sns/oauth2/refresh_token?appid=" + loginEscaped(KVRWeChatConfig::kAppId) +
           "&grant_type=refresh_token&refresh_token=" + loginEscaped(refreshToken);
}

base::Json KVRLoginViewController::weiXinLoginParameters(const base::Json& profile) {
    static const std::pair<const char*, const char*> kKeys[] = {
        {"weixin_openid", "openid"},     {"weixin_sex", "sex"},
        {"weixin_nickname", "nickname"}, {"weixin_province", "province"},
        {"weixin_city", "city"},         {"weixin_country", "country"},
        {"weixin_headimgurl", "headimgurl"}, {"weixin_unionid", "unionid"},
    };
    base::Json parameters = base::Json::object();
    for (const auto& [parameter, key] : kKeys) {
        const base::Json* value = base::objectForKeyNotNull(profile, key);
        // Texts and numbers go as they come; other kinds have no form value.
        if (value && (value->is_string() || value->is_number())) parameters[parameter] = *value;
    }
    parameters["device_id"] = UIDeviceExtensions::uniqueIdentifier();
    return parameters;
}

void KVRLoginViewController::sendAuthRequest() {
    if (requestRunning_) return;
    sdk::wechat::SendAuthReq request;
    request.scope = KVRWeChatConfig::kAuthScope;
    request.state = KVRWeChatConfig::kAuthState;
    // WeChat's answer, if any, comes back through the router to this screen.
    sdk::wechat::Api::sendReq(request);
    TTPayObject::sharedPayObject().setSendDelegate(
        std::dynamic_pointer_cast<TTSendAuthObjectDelegate>(shared_from_this()));
}

void KVRLoginViewController::sendAuthResult(const sdk::wechat::SendAuthResp& response) {
    if (response.errCode != sdk::wechat::ErrCode::Success) {
        showToast(kWeChatFailedText);
        return;
    }
    getAccessTokenWithCode(response.code);
}

void KVRLoginViewController::fetchOAuth(const std::string& url, std::function<void(std::optional<std::string>)> done) {
    if (!oauthClient_) {
        oauthClient_ = std::make_unique<net::HttpClient>(KVRWeChatConfig::oauthBaseUrl());
        oauthClient_->setMaxDataReplyBytes(net::DownloadLimits::kSignInReplyBytes);
    }
    auto shared = std::make_shared<std::function<void(std::optional<std::string>)>>(std::move(done));
    // The transfer runs on the client's worker; both blocks come back on the main run loop. The URL is not
    // logged: the code exchange carries the app secret.
    oauthClient_->getData(
        url, [shared](const net::HttpTask&, const std::string& bytes, const std::string&) { (*shared)(bytes); },
        [shared](const net::HttpTask&, const net::HttpError&) { (*shared)(std::nullopt); });
}

void KVRLoginViewController::getAccessTokenWithCode(const std::string& code) {
    showLoading();
    auto self = std::static_pointer_cast<KVRLoginViewController>(shared_from_this());
    fetchOAuth(accessTokenUrl(code), [self](std::optional<std::string> body) {
        self->hideLoading();
        if (!body) return; // the fetch failed: nothing to say, as before
        const auto reply = base::parseJson(*body);
        const auto accessToken = reply && reply->is_object() ? loginTextValue(*reply, "access_token") : std::nullopt;
        const auto openId = reply && reply->is_object() ? loginTextValue(*reply, "openid") : std::nullopt;
        if (!reply || !reply->is_object() || reply->contains("errcode") || !accessToken || !openId) {
            self->showToast(kWeChatFailedText);
            return;
        }
        self->getUserInfoWithAccessToken(*accessToken, *openId);
    });
}

void KVRLoginViewController::getUserInfoWithAccessToken(const std::string& accessToken, const std::string& openId) {
    showLoading();
    auto self = std::static_pointer_cast<KVRLoginViewController>(shared_from_this());
    fetchOAuth(userInfoUrl(accessToken, openId), [self](std::optional<std::string> body) {
        self->hideLoading();
        if (!body) return;
        const auto reply = base::parseJson(*body);
        // The profile goes on as it is: what it lacks is left out of the shop's sign-in.
        if (!reply || !reply->is_object() || reply->contains("errcode")) {
            self->showToast(kWeChatFailedText);
            return;
        }
        self->weiXinLogin(*reply);
    });
}

void KVRLoginViewController::getAccessTokenWithRefreshToken(const std::string& refreshToken) {
    auto self = std::static_pointer_cast<KVRLoginViewController>(shared_from_this());
    fetchOAuth(refreshTokenUrl(refreshToken), [self](std::optional<std::string> body) {
        if (!body) return;
        const auto reply = base::parseJson(*body);
        (void)(reply && reply->is_object() && reply->contains("errcode"));
    });
}

void KVRLoginViewController::weiXinLogin(const base::Json& profile) {
    showLoading();
    auto self = std::static_pointer_cast<KVRLoginViewController>(shared_from_this());
    KVRAPIs::sharedKVRAPIs().bingingWeXinWithParameters(
        weiXinLoginParameters(profile), [self](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            self->hideLoading();
            auto user = KVRSignInSupport::userFromReply(data);
            if (!user) {
                self->showToast(kWeChatFailedText);
                if (!data) {
                    self->showToast(error ? KVRSignInSupport::kNetworkErrorText : KVRSignInSupport::kLoadFailedText);
                }
                return;
            }
            KVRSignInSupport::installUser(user);
            self->showToast(kWeChatSucceededText);
            self->close(true);
        });
}
