#pragma once

#include <memory>
#include <string>

#include "platform/ui/CollectionViewCell.h"

class KVRProduct;
namespace ui {
class ImageView;
class Label;
} // namespace ui

// The product tile both older mall grid cells are built on: a square picture, then name, material with lens, price
// and monthly sales, filled from a mall product. Each cell names its picture and sales label for the scripts.
class KVRMallProductTileCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kPlaceholderImage = "share_product_default_image";

    void setProduct(std::shared_ptr<const KVRProduct> product);
    const std::shared_ptr<const KVRProduct>& product() const { return product_; }

    const std::shared_ptr<ui::Label>& goodsNameLabel() const { return goodsNameLabel_; }
    const std::shared_ptr<ui::Label>& goodsPriceLabel() const { return goodsPriceLabel_; }
    const std::shared_ptr<ui::Label>& goodsMaterialLabel() const { return goodsMaterialLabel_; }

    void layoutSubviews() override;

protected:
    KVRMallProductTileCell(const ui::Rect& frame, const char* pictureName, const char* salesLabelName);
    // Called after a product (not none) has filled the tile.
    virtual void productDidChange() {}

    const std::shared_ptr<ui::ImageView>& pictureView() const { return pictureView_; }
    const std::shared_ptr<ui::Label>& salesLabel() const { return salesLabel_; }

private:
    std::shared_ptr<const KVRProduct> product_;
    std::shared_ptr<ui::ImageView> pictureView_;
    std::shared_ptr<ui::Label> goodsNameLabel_;
    std::shared_ptr<ui::Label> goodsPriceLabel_;
    std::shared_ptr<ui::Label> salesLabel_;
    std::shared_ptr<ui::Label> goodsMaterialLabel_;
};
