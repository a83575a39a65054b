#include "app/reviews/KVRWaitCommentRightView.h"

#include "app/reviews/HadCommentCell.h"

std::shared_ptr<KVRWaitCommentRightView> KVRWaitCommentRightView::create(const ui::Rect& frame) {
    auto list = std::make_shared<KVRWaitCommentRightView>(frame);
    list->setAccessibilityIdentifier("rightView");
    becomeOwnSource(list);
    return list;
}

double KVRWaitCommentRightView::entryRowHeight() const { return HadCommentCell::kRowHeight; }

std::string KVRWaitCommentRightView::reuseIdentifier() const { return HadCommentCell::kReuseIdentifier; }

std::shared_ptr<ui::TableViewCell> KVRWaitCommentRightView::makeCell() {
    auto cell = HadCommentCell::create();
    wireButton(cell->serviceBtn, cell, [](KVREntryListView& list, const base::Json& item) {
        if (auto delegate = static_cast<KVRWaitCommentRightView&>(list).toCommentDelegate.lock()) {
            delegate->rightToComment(item);
        }
    });
    return cell;
}

void KVRWaitCommentRightView::fillCell(ui::TableViewCell& cell, const base::Json& entry) {
    if (auto* row = dynamic_cast<HadCommentCell*>(&cell)) row->loadCellData(entry);
}

void KVRWaitCommentRightView::fillEmptyCell(ui::TableViewCell& cell) {
    if (auto* row = dynamic_cast<HadCommentCell*>(&cell)) row->loadNoneStyle();
}
