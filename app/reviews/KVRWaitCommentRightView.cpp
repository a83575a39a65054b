/*
 * Builds the list of reviewed items and forwards a tap on a row's button, with its item, to the
 * delegate.
 */
#include "app/reviews/KVRWaitCommentRightView.h"

std::shared_ptr<KVRWaitCommentRightView> KVRWaitCommentRightView::create(const ui::Rect& frame) {
    auto list = std::make_shared<KVRWaitCommentRightView>(frame);
    list->setAccessibilityIdentifier("rightView");
    becomeOwnSource(list);
    return list;
}

std::shared_ptr<ui::TableViewCell> KVRWaitCommentRightView::makeCell() {
    auto cell = HadCommentCell::create();
    wireButton(cell->serviceBtn, cell, [](KVREntryListView& list, const base::Json& item) {
        // The cast holds because this handler is wired only to cells this class makes.
        if (auto delegate = static_cast<KVRWaitCommentRightView&>(list).toCommentDelegate.lock()) {
            delegate->rightToComment(item);
        }
    });
    return cell;
}
