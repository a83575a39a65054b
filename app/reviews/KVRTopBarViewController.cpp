/*
 * Gives its screens a drawn top bar in place of the navigation bar and handles going back, ending
 * edits and reporting failed loads. A derived screen calls addTopView while building its view,
 * before placing anything by topView's frame.
 */
#include "app/reviews/KVRTopBarViewController.h"

#include "app/kit/UIViewControllerLoading.h"
#include "app/reviews/KVRDTopView.h"
#include "platform/ui/NavigationController.h"

void KVRTopBarViewController::viewWillAppear(bool animated) {
    KVRPageTrackingViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, false);
}

void KVRTopBarViewController::viewWillDisappear(bool animated) {
    KVRPageTrackingViewController::viewWillDisappear(animated);
    if (isViewLoaded()) view()->endEditing(true);
}

void KVRTopBarViewController::backBtnPress() {
    if (auto navigation = navigationController()) navigation->popViewController(true);
}

void KVRTopBarViewController::addTopView(const std::string& title) {
    topView = KVRDTopView::create();
    topView->setAccessibilityIdentifier("topView");
    auto frame = topView->frame();
    // Only the origin moves; the size stays as the bar was created.
    frame.origin = {0, kStatusBarHeight};
    topView->setFrame(frame);
    topView->tittleLable->setText(title);
    topView->historyBtn->setHidden(true);
    // The button belongs to the bar this controller owns, so a strong capture would form a cycle.
    // The call is virtual, so an override of backBtnPress is honoured.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    topView->backBtn->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = std::dynamic_pointer_cast<KVRTopBarViewController>(weak.lock())) self->backBtnPress();
    });
    view()->addSubview(topView);
}

void KVRTopBarViewController::showLoadFailure(bool transportError) {
    UIViewControllerLoading::showHUDWithText(*this, transportError ? kNetworkErrorText : kLoadFailedText);
}
