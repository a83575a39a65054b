/*
 * Fills the accessory product table with one row per section: section 0 shows the chosen colour,
 * any other section the service tags. Both are read when the cell is built, so a displayed row
 * keeps its old content until its cell is requested again.
 */
#include "app/product/KVRMerchandizeDetailView.h"

#include "app/product/detailCell.h"
#include "app/kit/UIViewDDAddition.h"

std::shared_ptr<KVRMerchandizeDetailView> KVRMerchandizeDetailView::create() {
    auto view = std::make_shared<KVRMerchandizeDetailView>();
    view->initUI();
    view->loadData();
    return view;
}

int KVRMerchandizeDetailView::numberOfRows(ui::TableView&, int) { return 1; }

std::shared_ptr<ui::TableViewCell> KVRMerchandizeDetailView::cellForRow(ui::TableView&,
                                                                        const ui::IndexPath& indexPath) {
    // A new cell is made for each request, so no state from an earlier row needs clearing.
    auto cell = detailCell::create();
    cell->initUI();
    if (indexPath.section == 0) cell->setUIStyleSelectColor(defaultColorName().value_or(""));
    else cell->setUIStyleTag(guaranteeTags());
    return cell;
}

void KVRMerchandizeDetailView::didSelectRow(ui::TableView&, const ui::IndexPath& indexPath) {
    if (indexPath.section == 0 && indexPath.row == 0) reportSelection(0);
}

double KVRMerchandizeDetailView::discountLineCenterY(const ui::Label& discountPrice) const {
    // Measured up from the bottom: a label from 100 to 120 gives 120 − 12 = 108, which is 8 of its
    // 20 points below the top.
    return UIViewDDAddition::bottom(discountPrice) - UIViewDDAddition::height(discountPrice) * 3 / 5;
}
