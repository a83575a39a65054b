/*
 * Creates the two after-sales lists at the size of the visible frame and has them arranged as
 * sideways pages.
 */
#include "app/reviews/KVRAfterMarketScrollView.h"

#include "app/reviews/KVRAfterMarketLeftView.h"
#include "app/reviews/KVRAfterMarketRightView.h"
#include "app/reviews/KVRPagedLists.h"

KVRAfterMarketScrollView::KVRAfterMarketScrollView(const ui::Rect& frame) : ui::ScrollView(frame) {
    setAccessibilityIdentifier("scrollView");
    leftView = KVRAfterMarketLeftView::create({0, 0, frame.width(), frame.height()});
    // Frames are relative to the scroll view, so with a width of 375 the second page starts at x =
    // 375, just past the first.
    rightView = KVRAfterMarketRightView::create({frame.width(), 0, frame.width(), frame.height()});
    KVRPagedLists::arrange(*this, leftView, rightView);
}

std::shared_ptr<KVRAfterMarketScrollView> KVRAfterMarketScrollView::create(const ui::Rect& frame) {
    return std::make_shared<KVRAfterMarketScrollView>(frame);
}
