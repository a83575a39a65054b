#pragma once

#include <memory>
#include <string>

#include "app/product/KVRDetailView.h"

// First panel of the accessory product page: the glasses product table with a single choice row, the colour row,
// above the service tags. Accessories take no lenses or prescriptions, so a tap on the colour row is always
// reported (index 0) and nothing consults the lens-fitting rule.
class KVRMerchandizeDetailView : public KVRDetailView {
public:
    KVRMerchandizeDetailView() = default;
    // W × (H − 113), with its header and footer built and the start values set.
    static std::shared_ptr<KVRMerchandizeDetailView> create();
    std::string typeName() const override { return "KVRMerchandizeDetailView"; }

    using KVRDetailView::cellForRow;
    using KVRDetailView::numberOfRows;
    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

protected:
    // Two fifths of the way down the struck price, not its middle.
    double discountLineCenterY(const ui::Label& discountPrice) const override;
};
