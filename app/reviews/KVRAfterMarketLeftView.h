#pragma once

#include <memory>
#include <string>

#include "app/reviews/AfterMarketAllProductCell.h"
#include "app/reviews/KVREntryListView.h"

// Told when "申请售后" is tapped, with the row's order.
class KVRAfterMarketLeftViewToComment {
public:
    virtual ~KVRAfterMarketLeftViewToComment() = default;
    virtual void leftToService(const base::Json& order) = 0;
};

// The after-sales centre's first page: the paid orders ("所有商品").
class KVRAfterMarketLeftView : public KVRCellListView<AfterMarketAllProductCell> {
public:
    explicit KVRAfterMarketLeftView(const ui::Rect& frame) : KVRCellListView(frame) {}
    static std::shared_ptr<KVRAfterMarketLeftView> create(const ui::Rect& frame);
    std::string typeName() const override { return "KVRAfterMarketLeftView"; }

    std::weak_ptr<KVRAfterMarketLeftViewToComment> toSrviceDelegate;

protected:
    std::shared_ptr<ui::TableViewCell> makeCell() override;
};
