/*
 * Builds one price row from two labels that the constructor creates and layoutSubviews places.
 * setCellWithDict writes both texts on each call, so a reused row keeps nothing of the line it
 * showed before, even when the new line lacks a key.
 */
#include "app/cart/Order3Cell.h"

#include <nlohmann/json.hpp>

#include "platform/ui/Font.h"
#include "platform/ui/Label.h"

namespace {

std::string order3CellText(const base::Json& line, const char* key) {
    if (!line.is_object()) return "";
    const auto found = line.find(key);
    // The type check comes before get, which would throw on a number or null; such a value becomes
    // the empty text instead.
    return found != line.end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace

Order3Cell::Order3Cell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    titleLabel = ui::Label::create();
    titleLabel->setFont(ui::Font::systemFont(14));
    titleLabel->setTextColor(ui::Color::fromRGB255(102, 102, 102));
    titleLabel->setAccessibilityIdentifier("titleLabel");
    priceLabel = ui::Label::create();
    priceLabel->setFont(ui::Font::systemFont(14));
    priceLabel->setTextColor(ui::Color::fromRGB255(51, 51, 51));
    priceLabel->setTextAlignment(ui::TextAlignment::Right);
    priceLabel->setAccessibilityIdentifier("priceLabel");
    contentView()->addSubview(titleLabel);
    contentView()->addSubview(priceLabel);
}

std::shared_ptr<Order3Cell> Order3Cell::create() { return std::make_shared<Order3Cell>(); }

void Order3Cell::setCellWithDict(const base::Json& line) {
    titleLabel->setText(order3CellText(line, "title"));
    priceLabel->setText(order3CellText(line, "price"));
}

void Order3Cell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const auto bounds = contentView()->bounds();
    // At a width of 375 the title spans 15 to 187.5 and the amount 187.5 to 360, leaving 15 points
    // on both sides.
    titleLabel->setFrame({15, 0, bounds.width() / 2 - 15, bounds.height()});
    priceLabel->setFrame({bounds.width() / 2, 0, bounds.width() / 2 - 15, bounds.height()});
}
