/*
 * Leads a screen to the message centre, signing in to instant messaging first if needed. A
 * signed-in call pushes at once; otherwise the overlay goes up, the TTInstantMessage facade signs
 * in, and its success or failure block takes the overlay down before pushing or showing the alert.
 * The blocks reach the shared instance again for the one overlay it holds.
 */
#include "app/chat/TTMessageCentreObject.h"

#include "app/api/records/KVRUser.h"
#include "app/chat/EMAlertView.h"
#include "app/chat/MessageCenterViewController.h"
#include "app/chat/TTInstantMessage.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/UIViewControllerTTLoading.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHud.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

TTMessageCentreObject& TTMessageCentreObject::sharedMessageCentreObject() {
    static TTMessageCentreObject entry;
    return entry;
}

void TTMessageCentreObject::goMessageCentreWithViewController(const std::shared_ptr<ui::ViewController>& viewController) {
    if (instantMessageHasLogin()) {
        pushMessageCentre(viewController);
        return;
    }
    auto delegate = AppDelegate::appDelegate();
    auto user = delegate ? delegate->user<KVRUser>() : nullptr;
    // Shown before the sign-in call, so a block that runs before that call returns still finds an
    // overlay to hide.
    showLoadingViewWithMessage(kLoggingInText);
    // Held weakly so a pending sign-in doesn't keep the screen alive; if it is gone by then, the
    // overlay still hides and nothing is pushed.
    std::weak_ptr<ui::ViewController> weakController = viewController;
    TTInstantMessage::sharedInstantMessage().easeMobLoginWithUserName(
        user ? user->userIMID.value_or("") : "", user ? user->userIMPassword.value_or("") : "",
        [weakController] {
            sharedMessageCentreObject().hideLoadingView();
            if (auto controller = weakController.lock()) pushMessageCentre(controller);
        },
        [](const sdk::im::Error&) {
            sharedMessageCentreObject().hideLoadingView();
            EMAlertView::showAlertWithTitle(TTInstantMessage::kLoginFailedAlertTitle, kLoginFailedText, {},
                                            std::string(TTInstantMessage::kLoginFailedButton));
        });
}

bool TTMessageCentreObject::instantMessageHasLogin() const {
    return TTInstantMessage::sharedInstantMessage().loginSuccess();
}

void TTMessageCentreObject::pushMessageCentre(const std::shared_ptr<ui::ViewController>& viewController) {
    auto navigation = viewController ? viewController->navigationController() : nullptr;
    auto storyboard = ui::Storyboard::named(MessageCenterViewController::kStoryboardName);
    auto centre = storyboard ? storyboard->instantiate(MessageCenterViewController::kIdentifier) : nullptr;
    // Without a navigation stack or a storyboard screen the request ends silently.
    if (!navigation || !centre) return;
    centre->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(centre, true);
}

void TTMessageCentreObject::showLoadingViewWithMessage(const std::string& message) {
    // Takes down the previous overlay before hud_ is overwritten; without a window, none is left
    // showing.
    hideLoadingView();
    auto delegate = AppDelegate::appDelegate();
    auto window = delegate ? delegate->window() : nullptr;
    if (!window) return;
    hud_ = UIViewControllerTTLoading::presentLoadingHud(window, message, {});
}

void TTMessageCentreObject::hideLoadingView() {
    if (!hud_) return;
    hud_->hide(true);
    // Dropping the pointer makes a repeated hide do nothing.
    hud_.reset();
}
