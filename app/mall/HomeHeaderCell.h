#pragma once

#include <string>

#include "app/mall/HomeProductTileCell.h"

// A product tile of the older price-tier home: picture, name, material and lens, price and how many bought it.
// Nib "HomeHeaderCell".
class HomeHeaderCell : public HomeProductTileCell {
public:
    static constexpr const char* kReuseIdentifier = "HomeHeaderCell";
    static constexpr const char* kPlaceholderImage = "placeholder";

    explicit HomeHeaderCell(const ui::Rect& frame = {});
    std::string typeName() const override { return "HomeHeaderCell"; }

protected:
    std::string salesText(const std::string& sales) const override;
};
