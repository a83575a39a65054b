#pragma once

#include "app/cart/Cart3ItemCell.h"

// The cart row of a line with a lens: the frame part, then the lens's picture, name and price and the prescription
// chosen for it. 300 points high.
class Cart3WithGlassesCell : public Cart3ItemCell {
public:
    static constexpr const char* kReuseIdentifier = "Cart3WithGlassesCell";
    static constexpr double kHeight = 300;

    Cart3WithGlassesCell();
    static std::shared_ptr<Cart3WithGlassesCell> create();
    std::string typeName() const override { return "Cart3WithGlassesCell"; }

    void setCellWithCart3ItemInfo(const KVRCart3ItemInfo& info) override;
    void layoutSubviews() override;

    std::shared_ptr<ui::ImageView> glassImageView;
    std::shared_ptr<ui::Label> glassTitleLabel;
    std::shared_ptr<ui::Label> glassPriceLabel;
    std::shared_ptr<ui::Button> optometryButton;
};
