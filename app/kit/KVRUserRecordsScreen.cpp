#include "app/kit/KVRUserRecordsScreen.h"

#include <algorithm>
#include <memory>

#include "app/kit/AppDelegate.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

void KVRUserRecordsScreen::close(ui::ViewController& screen) {
    const auto self = screen.shared_from_this();
    if (auto navigation = screen.navigationController()) {
        const auto stack = navigation->viewControllers();
        const auto at = std::find(stack.begin(), stack.end(), self);
        if (at != stack.end() && at != stack.begin()) {
            navigation->popToViewController(*(at - 1), false);
            return;
        }
        // The root of its stack: the stack goes when it was presented; a tab's stack stays.
        if (at == stack.begin()) {
            if (auto presenter = navigation->presentingViewController()) presenter->dismissViewController(false);
            return;
        }
    }
    if (auto presenter = screen.presentingViewController()) presenter->dismissViewController(false);
}

void KVRUserRecordsScreen::closeOnUserChange(ui::ViewController& screen) {
    std::weak_ptr<ui::ViewController> weak = screen.weak_from_this();
    userChange_ = base::NotificationCenter::defaultCenter().addObserver(
        AppDelegate::kUserChangedNotification, nullptr, [weak](const base::Notification&) {
            if (auto shown = weak.lock()) close(*shown);
        });
}
