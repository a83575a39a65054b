/*
 * Builds the list of items awaiting review and passes taps on a row's two buttons, with that row's
 * item, to the delegate. The list is made through create, which also sets it up as its own source.
 */
#include "app/reviews/KVRWaitCommentLeftView.h"

std::shared_ptr<KVRWaitCommentLeftView> KVRWaitCommentLeftView::create(const ui::Rect& frame) {
    auto list = std::make_shared<KVRWaitCommentLeftView>(frame);
    list->setAccessibilityIdentifier("leftView");
    becomeOwnSource(list);
    return list;
}

std::shared_ptr<ui::TableViewCell> KVRWaitCommentLeftView::makeCell() {
    auto cell = WaitCommentLeftCell::create();
    wireButton(cell->serviceBtn, cell, [](KVREntryListView& list, const base::Json& item) {
        // The delegate is looked up at each tap, so it may be set after the cells exist; once it
        // is gone, taps do nothing.
        if (auto delegate = static_cast<KVRWaitCommentLeftView&>(list).toCommentDelegate.lock()) {
            delegate->leftToComment(item);
        }
    });
    wireButton(cell->shareBtn, cell, [](KVREntryListView& list, const base::Json& item) {
        if (auto delegate = static_cast<KVRWaitCommentLeftView&>(list).toCommentDelegate.lock()) {
            delegate->leftToShare(item);
        }
    });
    return cell;
}
