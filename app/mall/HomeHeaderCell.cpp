/*
 * Supplies the white background, placeholder and sales wording for the shared product tile; a
 * count of "12" reads "12人购买".
 */
#include "app/mall/HomeHeaderCell.h"

#include "platform/ui/Color.h"

HomeHeaderCell::HomeHeaderCell(const ui::Rect& frame) : HomeProductTileCell(frame, kPlaceholderImage) {
    setBackgroundColor(ui::Color::fromRGB255(255, 255, 255));
}

std::string HomeHeaderCell::salesText(const std::string& sales) const { return sales + "人购买"; }
