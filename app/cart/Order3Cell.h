#pragma once

#include <memory>

#include "platform/base/Json.h"
#include "platform/ui/TableViewCell.h"

namespace ui {
class Label;
}

// A price line of the checkout's price table: its title on the left and its amount on the right, as given.
class Order3Cell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "Order3Cell";

    Order3Cell();
    static std::shared_ptr<Order3Cell> create();
    std::string typeName() const override { return "Order3Cell"; }

    // A dictionary with the texts "title" and "price"; a value that is no text shows nothing.
    void setCellWithDict(const base::Json& line);
    void layoutSubviews() override;

    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<ui::Label> priceLabel;
};
