#include "app/chat/TTMessageCentreObject.h"

#include "app/api/records/KVRUser.h"
#include "app/chat/EMAlertView.h"
#include "app/chat/MessageCenterViewController.h"
#include "app/chat/TTInstantMessage.h"
#include "app/kit/AppDelegate.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHud.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

TTMessageCentreObject& TTMessageCentreObject::sharedMessageCentreObject() {
    static TTMessageCentreObject entry;
    return entry;
}

void TTMessageCentreObject::goMessageCentreWithViewController(const std::shared_ptr<ui::ViewController>& viewController) {
    auto& facade = TTInstantMessage::sharedInstantMessage();
    if (facade.loginSuccess()) {
        pushMessageCentre(viewController);
        return;
    }
    auto delegate = AppDelegate::appDelegate();
    hideOverlay();
    if (auto window = delegate ? delegate->window() : nullptr) {
        hud_ = ui::ProgressHud::showAddedTo(window, true);
        if (hud_) {
            hud_->setLabelText(kLoggingInText);
            hud_->setRemoveFromSuperViewOnHide(true);
        }
    }
    auto user = delegate ? delegate->user<KVRUser>() : nullptr;
    std::weak_ptr<ui::ViewController> weakController = viewController;
    facade.easeMobLoginWithUserName(
        user ? user->userIMID.value_or("") : "", user ? user->userIMPassword.value_or("") : "",
        [weakController] {
            auto& entry = sharedMessageCentreObject();
            entry.hideOverlay();
            if (auto controller = weakController.lock()) pushMessageCentre(controller);
        },
        [](const sdk::im::Error&) {
            sharedMessageCentreObject().hideOverlay();
            EMAlertView::showAlertWithTitle(TTInstantMessage::kLoginFailedAlertTitle, kLoginFailedText, {},
                                            std::string(TTInstantMessage::kLoginFailedButton));
        });
}

void TTMessageCentreObject::pushMessageCentre(const std::shared_ptr<ui::ViewController>& viewController) {
    auto navigation = viewController ? viewController->navigationController() : nullptr;
    auto storyboard = ui::Storyboard::named(MessageCenterViewController::kStoryboardName);
    auto centre = storyboard ? storyboard->instantiate(MessageCenterViewController::kIdentifier) : nullptr;
    if (!navigation || !centre) return;
    centre->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(centre, true);
}

void TTMessageCentreObject::hideOverlay() {
    if (hud_) hud_->hide(true);
    hud_.reset();
}
