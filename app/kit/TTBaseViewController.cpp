#include "app/kit/TTBaseViewController.h"

#include "app/kit/KVRMessageButton.h"
#include "app/kit/KVRPageViewReporting.h"
#include "app/kit/TTBarButtons.h"
#include "app/kit/TTBaseScreenSupport.h"
#include "app/kit/UIViewControllerTTLoading.h"
#include "app/kit/UIViewControllerToast.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"

void TTBaseViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    if (auto navigation = navigationController()) navigation->setInteractivePopEnabled(false);
}

void TTBaseViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    KVRPageViewReporting::begin(pageTrackingID, *this);
    TTBaseScreenSupport::styleNavigationBar(*this);
}

void TTBaseViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    KVRPageViewReporting::end(pageTrackingID, *this);
}

void TTBaseViewController::didReceiveMemoryWarning() {
    ui::ViewController::didReceiveMemoryWarning();
    TTBaseScreenSupport::trimImageMemory();
}

void TTBaseViewController::setBackButton() {
    TTBaseScreenSupport::installBackButton(*this,
                                           TTBaseScreenSupport::weakly(*this, &TTBaseViewController::backAction));
}

void TTBaseViewController::backAction() {
    if (auto navigation = navigationController()) navigation->popViewController(true);
}

void TTBaseViewController::setLeftButton(const std::string& title) {
    TTBaseScreenSupport::installLeftTitleButton(
        *this, title, TTBaseScreenSupport::weakly(*this, &TTBaseViewController::backAction));
}

std::shared_ptr<ui::Button> TTBaseViewController::setRightButton(std::function<void()> action,
                                                                 const std::string& title) {
    return setRightButton(std::move(action), title, TTBarButtons::defaultRightTitleColor(),
                          TTBarButtons::pressedTitleColor());
}

std::shared_ptr<ui::Button> TTBaseViewController::setRightButton(std::function<void()> action,
                                                                 const std::string& title,
                                                                 const ui::Color& normalTitleColor,
                                                                 const ui::Color& highlightedTitleColor) {
    auto button = TTBarButtons::titleButton(title, normalTitleColor, highlightedTitleColor, 0, std::move(action));
    TTBarButtons::install(*navigationItem(), TTBarButtons::Side::Right, button);
    return button;
}

std::shared_ptr<ui::Button> TTBaseViewController::setRightIconButton(std::function<void()> action,
                                                                     const std::string& iconName) {
    auto button = TTBarButtons::iconButton(iconName, std::move(action));
    TTBarButtons::install(*navigationItem(), TTBarButtons::Side::Right, button);
    return button;
}

void TTBaseViewController::showLoadingView() { showLoadingViewWithMessage(std::nullopt); }

void TTBaseViewController::showLoadingViewWithMessage(const std::optional<std::string>& message) {
    overlay_.show(*this, message);
}

void TTBaseViewController::hideLoadingView() { overlay_.hide(); }

void TTBaseViewController::hudWasHidden(ui::ProgressHud& hud) { overlay_.wasHidden(hud); }

void TTBaseViewController::showToast(const std::optional<std::string>& text) {
    showToast(text, UIViewControllerToast::kDefaultDuration);
}

void TTBaseViewController::showToast(const std::optional<std::string>& text, float duration) {
    UIViewControllerToast::showToast(text, duration);
}

void TTBaseViewController::showNetworkNotAvailable() { showToast(std::string(kNetworkNotAvailableText)); }

void TTBaseViewController::showAlertWithTitle(const std::string& title, const std::string& message) {
    ui::AlertView::create(title, message, {}, std::string("确定"))->show();
}

void TTBaseViewController::handleTapFrom() { TTBaseScreenSupport::resignTextInputs(*this); }

std::shared_ptr<KVRMessageButton> TTBaseViewController::setRightMessageButton() {
    auto button = KVRMessageButton::create();
    auto action = TTBaseScreenSupport::weakly(*this, &TTBaseViewController::goMessageCenterAction);
    button->addAction(ui::ControlEvent::TouchUpInside, [action](ui::Control&) { action(); });
    TTBarButtons::install(*navigationItem(), TTBarButtons::Side::Right, button);
    return button;
}

void TTBaseViewController::goMessageCenterAction() {
    KVRMessageButton::openMessageCentre(std::static_pointer_cast<ui::ViewController>(shared_from_this()));
}
