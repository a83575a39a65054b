#include "app/reviews/KVRAfterMarketLeftView.h"

std::shared_ptr<KVRAfterMarketLeftView> KVRAfterMarketLeftView::create(const ui::Rect& frame) {
    auto list = std::make_shared<KVRAfterMarketLeftView>(frame);
    list->setAccessibilityIdentifier("leftView");
    becomeOwnSource(list);
    return list;
}

std::shared_ptr<ui::TableViewCell> KVRAfterMarketLeftView::makeCell() {
    auto cell = AfterMarketAllProductCell::create();
    wireButton(cell->serviceBtn, cell, [](KVREntryListView& list, const base::Json& order) {
        // The order as it is now: a row can be tapped only while its button is enabled.
        if (!AfterMarketAllProductCell::canApply(order)) return;
        if (auto delegate = static_cast<KVRAfterMarketLeftView&>(list).toSrviceDelegate.lock()) {
            delegate->leftToService(order);
        }
    });
    return cell;
}
