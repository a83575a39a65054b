#pragma once

#include <memory>
#include <string>

#include "platform/ui/CollectionViewCell.h"

class KVRCart3ItemInfo;

namespace ui {
class ImageView;
class Label;
} // namespace ui

// One row of the checkout's goods list: a frame entry (picture, name, colour, size, price; an accessory shows no
// colour or size) or a lens entry (picture, name, "+" price).
class GoodsListCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "GoodsListCell";

    GoodsListCell();
    static std::shared_ptr<GoodsListCell> create();
    std::string typeName() const override { return "GoodsListCell"; }

    void setCellWithInfo(const KVRCart3ItemInfo& info);
    void layoutSubviews() override;

    std::shared_ptr<ui::ImageView> imageView;
    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<ui::Label> colorLabel;
    std::shared_ptr<ui::Label> sizeLabel;
    std::shared_ptr<ui::Label> priceLabel;
    std::string sizeString; // the size word of the last entry shown
    std::string imageURL;   // the address the picture was asked from
};
