/*
 * Creates both review lists at the pager's size and hands them to KVRPagedLists to be arranged
 * inside it.
 */
#include "app/reviews/KVRWaitCommentScrollView.h"

#include "app/reviews/KVRPagedLists.h"
#include "app/reviews/KVRWaitCommentLeftView.h"
#include "app/reviews/KVRWaitCommentRightView.h"

KVRWaitCommentScrollView::KVRWaitCommentScrollView(const ui::Rect& frame) : ui::ScrollView(frame) {
    setAccessibilityIdentifier("scrollView");
    leftView = KVRWaitCommentLeftView::create({0, 0, frame.width(), frame.height()});
    // The second list starts where the first ends: for a width of 375 it spans x = 375 to 750.
    rightView = KVRWaitCommentRightView::create({frame.width(), 0, frame.width(), frame.height()});
    KVRPagedLists::arrange(*this, leftView, rightView);
}

std::shared_ptr<KVRWaitCommentScrollView> KVRWaitCommentScrollView::create(const ui::Rect& frame) {
    return std::make_shared<KVRWaitCommentScrollView>(frame);
}
