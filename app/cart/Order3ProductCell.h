#pragma once

#include <memory>

#include "platform/ui/CollectionViewCell.h"

class KVRCart3ItemInfo;

namespace ui {
class ImageView;
}

// A thumbnail of the checkout's goods strip: the lens picture of a lens entry, else the frame picture.
class Order3ProductCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "Order3ProductCell";

    Order3ProductCell();
    static std::shared_ptr<Order3ProductCell> create();
    std::string typeName() const override { return "Order3ProductCell"; }

    void setCellWithCart3ItemInfo(const KVRCart3ItemInfo& info);
    void layoutSubviews() override;

    std::shared_ptr<ui::ImageView> imageView;
    // The address the picture was asked from (for tests and scripts).
    std::string imageURL;
};
