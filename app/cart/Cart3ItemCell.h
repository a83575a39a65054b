#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/TableViewCell.h"

class KVRCart3ItemInfo;

namespace ui {
class Button;
class ImageView;
class Label;
} // namespace ui

// What both cart rows share: the frame's picture, name, colour, size line, price and activity tag, the tick button
// and the quantity buttons. A row only shows one cart line; the cart screen owns the buttons' actions.
class Cart3ItemCell : public ui::TableViewCell {
public:
    // The size word of a line's `size`: "S" small, "M" medium, anything else (also none) large.
    static std::string sizeWordFor(const std::optional<std::string>& size);
    // "%0.1f" of a price text, exact to the fen through KVRMoney; no amount shows as 0.0.
    static std::string oneDecimalPrice(const std::optional<std::string>& price);

    Cart3ItemCell(std::string reuseIdentifier, double tagCornerRadius);

    virtual void setCellWithCart3ItemInfo(const KVRCart3ItemInfo& info);

    std::shared_ptr<ui::Button> selectedButton;
    std::shared_ptr<ui::Button> numberLabel; // a button whose title is the quantity
    std::shared_ptr<ui::Button> minusButton;
    std::shared_ptr<ui::Button> plusButton;
    std::shared_ptr<ui::ImageView> productImageView;
    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<ui::Label> colorLabel;
    std::shared_ptr<ui::Label> frameLabel;
    std::shared_ptr<ui::Label> priceLabel;
    std::shared_ptr<ui::Label> tagLabel; // activity tag, as wide as its text
    std::string sizeString;              // the size word of the last line shown
    std::string lineId;                  // `cart_item_id` of the line shown, set by the cart screen

protected:
    // Lays the frame part out from the top of the row.
    void layoutFramePart(double top);
};
