/*
 * Builds the code entry screen and carries a friend's code through to a redemption. On the popup
 * route, immediatelyChangeBtnClick checks the login and the field, opens the captcha popup, and
 * sureButtonClicked posts both codes; network posts the invitation code alone. Both routes meet in
 * redeem, which raises redeeming_ until a reply or an error arrives, and a success goes on to
 * applyRedemption, which opens the next screen. viewDidLoad has to run first, because the handlers
 * use the views it builds without checking them.
 */
#include "app/rewards/KVREnterInvitationCodeViewController.h"

#include <nlohmann/json.hpp>

#include "app/account/KVRLoginMaster.h"
#include "app/api/Response.h"
#include "app/api/UIViewControllerHttp.h"
#include "app/api/records/KVRInvitationCodeFlow.h"
#include "app/api/records/KVRInvitationCodeGetFlow.h"
#include "app/rewards/KVRExchangeSuccessViewController.h"
#include "app/rewards/KVRMineFlowViewController.h"
#include "app/rewards/KVRVerifyCodeMaskView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace {

const ui::Color kInvitationRed = ui::Color::fromRGB255(215, 34, 32);

} // namespace

void KVREnterInvitationCodeViewController::viewDidLoad() {
    TTBaseViewController::viewDidLoad();
    setBackButton();
    // The views do not exist before this call, and the rest of the method styles them and fills
    // them in.
    buildViews();
    textView->setCornerRadius(3);
    textView->setBorderWidth(1);
    textView->setBorderColor(kInvitationRed);
    immediatelyChangeButton->setCornerRadius(3);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    UIViewControllerHttp::requestPath(
        *this, "version_three/invitation_code_flow", base::Json::object(), [weak](const base::Json& data) {
            auto self = std::dynamic_pointer_cast<KVREnterInvitationCodeViewController>(weak.lock());
            // A reply whose data is not an object leaves the placeholder amount in the label.
            if (!self || !data.is_object()) return;
            const auto amount = KVRInvitationCodeFlow::invitationCodeFlowWithDictionary(data);
            // The label's text is also what applyRedemption later hands to the success screen,
            // unit included.
            self->flowLabel->setText(std::to_string(amount->flow) + "M");
        });
    auto me = std::dynamic_pointer_cast<KVREnterInvitationCodeViewController>(shared_from_this());
    invitationCodeTextField->setDelegate(std::weak_ptr<ui::TextFieldDelegate>(me));
    setTitle(kTitle);
    // The popup is built in advance over the whole screen, so it is made transparent until it is
    // opened.
    maskView->setAlpha(0);
}

void KVREnterInvitationCodeViewController::viewWillAppear(bool animated) {
    TTBaseViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
}

void KVREnterInvitationCodeViewController::buildViews() {
    auto root = view();
    root->setBackgroundColor(ui::Color::fromRGB255(240, 240, 240));
    const double width = root->bounds().width();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Wraps a method as a callback without arguments that does nothing once the screen is gone.
    // The screen owns the button and the popup that keep these callbacks, so a strong capture
    // would form a cycle and neither would be freed.
    const auto run = [weak](void (KVREnterInvitationCodeViewController::*method)()) {
        return [weak, method] {
            if (auto self = std::dynamic_pointer_cast<KVREnterInvitationCodeViewController>(weak.lock())) {
                ((*self).*method)();
            }
        };
    };

    auto banner = ui::View::create({0, 0, width, 120});
    banner->setBackgroundColor(ui::Color::white());
    auto caption = ui::Label::create({0, 22, width, 20});
    caption->setText("输入好友的邀请码，立即获得");
    caption->setFont(ui::Font::systemFont(15));
    caption->setTextColor(ui::Color::fromRGB255(102, 102, 102));
    caption->setTextAlignment(ui::TextAlignment::Center);
    banner->addSubview(caption);
    flowLabel = ui::Label::create({0, 50, width, 50});
    flowLabel->setText(kStoryboardAmount);
    flowLabel->setFont(ui::Font::boldSystemFont(36));
    flowLabel->setTextColor(kInvitationRed);
    flowLabel->setTextAlignment(ui::TextAlignment::Center);
    flowLabel->setAccessibilityIdentifier("flowLabel");
    banner->addSubview(flowLabel);
    root->addSubview(banner);

    // The frame lies behind the field, so that the field sits directly in the screen's view.
    textView = ui::View::create({15, 140, width - 30, 44});
    textView->setBackgroundColor(ui::Color::white());
    textView->setAccessibilityIdentifier("textView");
    root->addSubview(textView);
    // The field is inset 10 points from each side of its frame: on a width of 320 the frame runs
    // from 15 to 305 and the field from 25 to 295.
    invitationCodeTextField = ui::TextField::create({25, 140, width - 50, 44});
    invitationCodeTextField->setPlaceholder("请输入好友的邀请码");
    invitationCodeTextField->setFont(ui::Font::systemFont(16));
    invitationCodeTextField->setReturnKeyType(ui::ReturnKeyType::Done);
    invitationCodeTextField->setAccessibilityIdentifier("invitationCodeTextField");
    root->addSubview(invitationCodeTextField);

    immediatelyChangeButton = ui::Button::create(ui::ButtonType::Custom, {15, 204, width - 30, 44});
    immediatelyChangeButton->setTitle("立即兑换");
    immediatelyChangeButton->setTitleColor(ui::Color::white());
    immediatelyChangeButton->setBackgroundColor(kInvitationRed);
    immediatelyChangeButton->setAccessibilityIdentifier("immediatelyChangeButton");
    // Inside this method the name redeem means this callback, which starts the login and captcha
    // steps, not the member function that posts the request.
    const auto redeem = run(&KVREnterInvitationCodeViewController::immediatelyChangeBtnClick);
    immediatelyChangeButton->addAction(ui::ControlEvent::TouchUpInside, [redeem](ui::Control&) { redeem(); });
    root->addSubview(immediatelyChangeButton);

    auto rule = ui::Label::create({15, 258, width - 30, 18});
    rule->setText("每位会员只能使用一次好友的邀请码");
    rule->setFont(ui::Font::systemFont(12));
    rule->setTextColor(ui::Color::fromRGB255(134, 134, 134));
    root->addSubview(rule);

    auto tap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = std::dynamic_pointer_cast<KVREnterInvitationCodeViewController>(weak.lock())) {
            self->handleTapFrom();
        }
    });
    // Without this, a recognised tap would cancel the touch for the view under it, and the buttons
    // on the screen could miss their presses.
    tap->setCancelsTouchesInView(false);
    root->addGestureRecognizer(tap);

    maskView = KVRVerifyCodeMaskView::create(root->bounds());
    maskView->setRefreshAction(run(&KVREnterInvitationCodeViewController::refreshVerifyCodeImage));
    maskView->setSureAction(run(&KVREnterInvitationCodeViewController::sureButtonClicked));
    // Added last, so that the popup lies above the field and the button.
    root->addSubview(maskView);
}

void KVREnterInvitationCodeViewController::viewDidLayoutSubviews() {
    TTBaseViewController::viewDidLayoutSubviews();
    // Only the popup follows a change of bounds; the other views keep the frames computed from the
    // width at build time.
    if (maskView) maskView->setFrame(view()->bounds());
}

bool KVREnterInvitationCodeViewController::textFieldShouldReturn(ui::TextField&) {
    view()->endEditing(true);
    return true;
}

void KVREnterInvitationCodeViewController::immediatelyChangeBtnClick() {
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The rest waits for the login answer, so the field is read at that point and not at the tap.
    // A member who does not log in sees neither the toast nor the popup.
    KVRLoginMaster::executionWithCurrentVC(shared_from_this(), [weak](bool isLogin) {
        auto self = std::dynamic_pointer_cast<KVREnterInvitationCodeViewController>(weak.lock());
        if (!self || !isLogin) return;
        if (self->invitationCodeTextField->text().empty()) {
            self->showToast(kEmptyCodeText);
            return;
        }
        self->maskView->open();
    });
}

void KVREnterInvitationCodeViewController::refreshVerifyCodeImage() { maskView->fetchVerifyCodeImage(); }

void KVREnterInvitationCodeViewController::sureButtonClicked() {
    // One redemption per tap; a popup already closing after a success (its code cleared) sends nothing.
    if (redeeming_ || !maskView->isOpen()) return;
    // Both texts are read when the popup is confirmed. The last argument closes the popup after a
    // success; a refusal leaves it open.
    redeem("flow/invitation_code/input/get",
           {{"code_invite", invitationCodeTextField->text()},
            {"code_verificate", maskView->verifyCodeTextField->text()}},
           true);
}

void KVREnterInvitationCodeViewController::network() {
    // The empty check comes before the check for a running request, so the toast appears even
    // while a redemption is on its way.
    if (invitationCodeTextField->text().empty()) {
        showToast(kEmptyCodeText);
        return;
    }
    if (redeeming_) return;
    redeem("version_three/invitation_code_get_flow", {{"invitation_code", invitationCodeTextField->text()}}, false);
}

void KVREnterInvitationCodeViewController::redeem(const std::string& path, const base::Json& parameters,
                                                  bool closePopup) {
    // Raised before the request goes out, so that a second press during the wait is stopped. This
    // method does not test the flag itself: each caller must do so first.
    redeeming_ = true;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    UIViewControllerHttp::requestPath(
        *this, path, parameters,
        [weak, closePopup](const std::shared_ptr<Response>& response, const base::Json&) {
            auto self = std::dynamic_pointer_cast<KVREnterInvitationCodeViewController>(weak.lock());
            if (!self) return;
            // Lowered before the result is looked at, so a refused code can be corrected and sent
            // again at once.
            self->redeeming_ = false;
            if (response->isSuccess()) {
                // A success without data passes a null value on, which applyRedemption replaces
                // with an empty object.
                self->applyRedemption(response->data ? *response->data : base::Json(), closePopup);
                return;
            }
            // The envelope has had its say; the screen repeats the shop's reason, and the popup stays as typed.
            if (response->message && response->message->is_string()) {
                self->showToast(response->message->get<std::string>());
            }
        },
        [weak](const net::HttpTask*, const net::HttpError&) {
            if (auto self = std::dynamic_pointer_cast<KVREnterInvitationCodeViewController>(weak.lock())) {
                // A failed request has to lower the flag as well, or the screen would turn away
                // each later redemption.
                self->redeeming_ = false;
            }
        });
}

void KVREnterInvitationCodeViewController::applyRedemption(const base::Json& data, bool closePopup) {
    // Code 1 is a code redeemed, whatever the data: what the reply does not bring shows empty.
    const auto result =
        KVRInvitationCodeGetFlow::invitationCodeGetFlowWithDictionary(data.is_object() ? data : base::Json::object());
    // If the storyboard, its screen or the navigation controller is missing, no screen is pushed,
    // but the popup is still closed below, because the code has been used.
    auto storyboard = ui::Storyboard::named(KVRMineFlowViewController::kStoryboardName);
    auto success = std::dynamic_pointer_cast<KVRExchangeSuccessViewController>(
        storyboard ? storyboard->instantiate(kSuccessIdentifier) : nullptr);
    auto navigation = navigationController();
    if (success && navigation) {
        // The values are set before the push because the success screen copies the code and the
        // amount into its labels once, when its view loads.
        success->mineInvitationCode = result->invitationCode.value_or("");
        success->shareUrl = result->shareUrl;
        // The amount comes from this screen's label and not from the reply, so it reads "0M" if
        // the amount request has brought nothing.
        success->flowCount = flowLabel->text();
        success->setHidesBottomBarWhenPushed(true);
        navigation->pushViewController(success, true);
    }
    if (closePopup) maskView->close();
}
