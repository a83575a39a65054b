#pragma once

#include "app/cart/Cart3ItemCell.h"

// The cart row of a line without lens: a frame alone or an accessory (which shows no size line). 140 points high.
class Cart3WithoutGlassesCell : public Cart3ItemCell {
public:
    static constexpr const char* kReuseIdentifier = "Cart3WithoutGlassesCell";
    static constexpr double kHeight = 140;

    Cart3WithoutGlassesCell();
    static std::shared_ptr<Cart3WithoutGlassesCell> create();
    std::string typeName() const override { return "Cart3WithoutGlassesCell"; }

    void setCellWithCart3ItemInfo(const KVRCart3ItemInfo& info) override;
    void layoutSubviews() override;
};
