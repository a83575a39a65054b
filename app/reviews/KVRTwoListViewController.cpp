/*
 * Keeps a two-tab bar and a sideways pager in step, in both directions: a tap marks the tab and
 * moves the pager, while a finished swipe marks the tab from the pager's offset. A derived screen
 * adds the top bar first, then the tab bar, and only then asks for pagesFrame, as each is placed
 * by the one above it.
 */
#include "app/reviews/KVRTwoListViewController.h"

#include <cstdio>

#include "app/reviews/KVRDTopView.h"
#include "app/reviews/KVRWaitCommentTopBar.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"

std::string KVRTwoListViewController::countTitle(const char* format, std::size_t count) {
    // The format must take exactly one size_t. A title beyond 63 bytes is cut, and Chinese
    // characters take three bytes each in UTF-8.
    char title[64];
    std::snprintf(title, sizeof title, format, count);
    return title;
}

void KVRTwoListViewController::addTabBar(const char* leftFormat, const char* rightFormat) {
    const double W = ui::Screen::main().size().width;
    commentBar = KVRWaitCommentTopBar::create();
    commentBar->setAccessibilityIdentifier("commentBar");
    commentBar->setFrame({0, topView->frame().maxY(), W, KVRWaitCommentTopBar::kHeight});
    commentBar->leftBtn->setTitle(countTitle(leftFormat, 0));
    commentBar->rightBtn->setTitle(countTitle(rightFormat, 0));
    commentBar->leftSelect();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    commentBar->leftBtn->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = std::dynamic_pointer_cast<KVRTwoListViewController>(weak.lock())) self->leftTabPress();
    });
    commentBar->rightBtn->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = std::dynamic_pointer_cast<KVRTwoListViewController>(weak.lock())) self->rightTabPress();
    });
    view()->addSubview(commentBar);
}

ui::Rect KVRTwoListViewController::pagesFrame() const {
    const ui::Size screen = ui::Screen::main().size();
    const double top = commentBar->frame().maxY();
    // With a tab bar ending at y = 104 on a screen 667 high, the pages get 563.
    return {0, top, screen.width, screen.height - top};
}

void KVRTwoListViewController::leftTabPress() {
    commentBar->leftSelect();
    if (auto pages = pageScroller()) pages->setContentOffset({0, 0}, false);
}

void KVRTwoListViewController::rightTabPress() {
    commentBar->rightSelect();
    // The second page starts one pager width along, at x = 375 for a width of 375.
    if (auto pages = pageScroller()) pages->setContentOffset({pages->frame().width(), 0}, false);
}

void KVRTwoListViewController::scrollViewDidEndDragging(ui::ScrollView& scroll, bool) {
    // A drag released at rest has no deceleration to follow, so the tab is marked here as well.
    // Other scroll views reporting to this delegate are ignored.
    if (&scroll == pageScroller().get()) commentBar->selectForPageOffset(scroll.contentOffset().x, scroll.frame().width());
}

void KVRTwoListViewController::scrollViewDidEndDecelerating(ui::ScrollView& scroll) {
    if (&scroll == pageScroller().get()) commentBar->selectForPageOffset(scroll.contentOffset().x, scroll.frame().width());
}
