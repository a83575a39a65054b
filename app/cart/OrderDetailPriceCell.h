#pragma once

#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// One price line of the order detail: a caption and an amount.
class OrderDetailPriceCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "OrderDetailPriceCell";
    static constexpr double kHeight = 35;
    OrderDetailPriceCell();
    std::string typeName() const override { return "OrderDetailPriceCell"; }

    // {"title", "price"}.
    void setCellWithDict(const base::Json& row);

    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<ui::Label> priceLabel;
};
