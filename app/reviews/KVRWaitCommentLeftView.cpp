#include "app/reviews/KVRWaitCommentLeftView.h"

#include "app/reviews/WaitCommentLeftCell.h"

std::shared_ptr<KVRWaitCommentLeftView> KVRWaitCommentLeftView::create(const ui::Rect& frame) {
    auto list = std::make_shared<KVRWaitCommentLeftView>(frame);
    list->setAccessibilityIdentifier("leftView");
    becomeOwnSource(list);
    return list;
}

double KVRWaitCommentLeftView::entryRowHeight() const { return WaitCommentLeftCell::kRowHeight; }

std::string KVRWaitCommentLeftView::reuseIdentifier() const { return WaitCommentLeftCell::kReuseIdentifier; }

std::shared_ptr<ui::TableViewCell> KVRWaitCommentLeftView::makeCell() {
    auto cell = WaitCommentLeftCell::create();
    wireButton(cell->serviceBtn, cell, [](KVREntryListView& list, const base::Json& item) {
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

void KVRWaitCommentLeftView::fillCell(ui::TableViewCell& cell, const base::Json& entry) {
    if (auto* row = dynamic_cast<WaitCommentLeftCell*>(&cell)) row->loadCellData(entry);
}

void KVRWaitCommentLeftView::fillEmptyCell(ui::TableViewCell& cell) {
    if (auto* row = dynamic_cast<WaitCommentLeftCell*>(&cell)) row->loadNoneStyle();
}
