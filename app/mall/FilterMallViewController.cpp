/*
 * Slides the filter panel in and out by animating one number, leftConstant_, which panelFrame()
 * turns into the panel's place at each layout pass. viewWillAppear() starts the entry; confirming
 * stores and posts the codes, then leaves by the same route as back. Once p_dismiss() has run,
 * dismissing_ stays true, which blocks taps and a late slide-in.
 */
#include "app/mall/FilterMallViewController.h"

#include <nlohmann/json.hpp>

#include "platform/base/Dispatch.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

void FilterMallViewController::viewWillAppear(bool animated) {
    FilterViewController::viewWillAppear(animated);
    p_show();
}

void FilterMallViewController::viewWillDisappear(bool animated) { FilterViewController::viewWillDisappear(animated); }

// Only the left edge follows leftConstant_; the width stays fixed, so the panel moves without its
// buttons being laid out anew. On a 320-point view it is 290 wide and travels from x = 320 to x =
// 30.
ui::Rect FilterMallViewController::panelFrame() {
    const ui::Rect bounds = view()->bounds();
    return {leftConstant_, 0, bounds.width() - kRestingLeft, bounds.height()};
}

// The layout is forced here so that the new frame is set inside the calling animation block; left
// to a later pass, the change would fall outside it.
void FilterMallViewController::p_setLeft(double constant) {
    leftConstant_ = constant;
    if (isViewLoaded()) {
        view()->setNeedsLayout();
        view()->layoutIfNeeded();
    }
}

void FilterMallViewController::p_show() {
    // Stand just beyond the right edge first, then move in.
    const double width = ui::Screen::main().bounds().width();
    std::weak_ptr<FilterMallViewController> weakSelf =
        std::static_pointer_cast<FilterMallViewController>(shared_from_this());
    ui::View::animate(0, [weakSelf, width] {
        if (auto self = weakSelf.lock()) self->p_setLeft(width);
    }, [weakSelf](bool) {
        auto self = weakSelf.lock();
        // A back tap may come before this completion; sliding in then would work against the
        // slide-out.
        if (!self || self->dismissing_) return;
        ui::View::animate(kSlideSeconds, [weakSelf] {
            if (auto self = weakSelf.lock()) self->p_setLeft(kRestingLeft);
        });
    });
}

void FilterMallViewController::sureButton() {
    if (!acceptsTaps()) return;
    p_logCodes();
    setFilterDict(codes().resultDict());
    base::Notification::UserInfo info;
    for (const auto& [key, value] : filterDict().items()) info[key] = base::Json(value);
    // Posted synchronously: the mall has taken the codes and asked for page 1 before the panel leaves.
    auto owner = owner_.lock();
    base::NotificationCenter::defaultCenter().post(kPostFilterMallResultNotification, owner.get(), std::move(info));
    backButtonClicked();
}

void FilterMallViewController::backButtonClicked() {
    if (dismissing_) return;
    p_dismiss();
}

void FilterMallViewController::p_dismiss() {
    dismissing_ = true;
    const double width = ui::Screen::main().bounds().width();
    std::weak_ptr<FilterMallViewController> weakSelf =
        std::static_pointer_cast<FilterMallViewController>(shared_from_this());
    ui::View::animate(kSlideSeconds, [weakSelf, width] {
        if (auto self = weakSelf.lock()) self->p_setLeft(width);
    });
    // The pop goes to the stack the panel is on now, and only while the panel is still its top screen: a screen
    // pushed over it meanwhile, or a stack that dropped it, is left alone.
    std::weak_ptr<ui::NavigationController> weakNavigation = navigationController();
    base::dispatch::after(kSlideSeconds, [weakSelf, weakNavigation] {
        auto self = weakSelf.lock();
        auto navigation = weakNavigation.lock();
        if (!self || !navigation) return;
        if (navigation->topViewController() == self) {
            navigation->popViewController(false);
            return;
        }
        // A covered panel is cut out of the middle of the stack: mall, panel, detail becomes mall,
        // detail. Equal sizes mean that the panel was no longer on the stack, which is then not
        // set again.
        auto stack = navigation->viewControllers();
        std::erase(stack, self);
        if (stack.size() != navigation->viewControllers().size() && !stack.empty())
            navigation->setViewControllers(std::move(stack), false);
    });
}

FilterCodes FilterMallViewController::codesOfNotification(const base::Notification& notification) {
    base::Json dict = base::Json::object();
    for (int group = 0; group < FilterCodes::GroupCount; ++group) {
        const char* key = FilterCodes::resultKey(static_cast<FilterCodes::Group>(group));
        // sureButton() posts each code wrapped as JSON; a plain unsigned is accepted too. A value
        // of another type is left out here and so ends as 0 in fromResultDict().
        if (const auto* json = notification.get<base::Json>(key)) {
            dict[key] = *json;
        } else if (const auto* number = notification.get<unsigned>(key)) {
            dict[key] = *number;
        }
    }
    return FilterCodes::fromResultDict(dict);
}
