/*
 * Shows one price line as two labels, the caption in the left half and the amount in the right,
 * both filled from a row dictionary.
 */
#include "app/cart/OrderDetailPriceCell.h"

#include <nlohmann/json.hpp>

#include "platform/ui/Font.h"
#include "platform/ui/Screen.h"

OrderDetailPriceCell::OrderDetailPriceCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {
    const double W = ui::Screen::main().size().width;
    // Frames are fixed from the screen width when the cell is made: at 320 wide each label is 145
    // wide and leaves 15 free at its outer edge.
    setFrame({0, 0, W, kHeight});
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    titleLabel = ui::Label::create({15, 0, W / 2 - 15, kHeight});
    titleLabel->setFont(ui::Font::systemFont(14));
    titleLabel->setTextColor(ui::Color::fromRGB255(56, 49, 49));
    titleLabel->setAccessibilityIdentifier("titleLabel");
    contentView()->addSubview(titleLabel);
    priceLabel = ui::Label::create({W / 2, 0, W / 2 - 15, kHeight});
    priceLabel->setFont(ui::Font::systemFont(14));
    priceLabel->setTextAlignment(ui::TextAlignment::Right);
    priceLabel->setTextColor(ui::Color::fromRGB255(56, 49, 49));
    priceLabel->setAccessibilityIdentifier("priceLabel");
    contentView()->addSubview(priceLabel);
}

void OrderDetailPriceCell::setCellWithDict(const base::Json& row) {
    // A row that is not an object clears both texts, so a reused cell keeps nothing of its last
    // row. When present, both values must be texts, as value() throws on another type.
    titleLabel->setText(row.is_object() ? row.value("title", std::string()) : std::string());
    priceLabel->setText(row.is_object() ? row.value("price", std::string()) : std::string());
}
