#pragma once

#include <memory>
#include <string>

#include "platform/ui/CollectionViewCell.h"

class KVRProduct;
class KVRStockOutView;
namespace ui {
class ImageView;
class Label;
} // namespace ui

// An older mall grid cell: picture, name, price, monthly sales and material with lens; a product without stock
// gets the sold-out overlay over its picture.
class KVRMallCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "KVRMallCell";

    explicit KVRMallCell(const ui::Rect& frame = {});
    std::string typeName() const override { return "KVRMallCell"; }

    void setProduct(std::shared_ptr<const KVRProduct> product);
    const std::shared_ptr<const KVRProduct>& product() const { return product_; }

    const std::shared_ptr<ui::ImageView>& mallImageView() const { return mallImageView_; }
    const std::shared_ptr<ui::Label>& goodsNameLabel() const { return goodsNameLabel_; }
    const std::shared_ptr<ui::Label>& goodsPriceLabel() const { return goodsPriceLabel_; }
    const std::shared_ptr<ui::Label>& goodsSalesNumerLabel() const { return goodsSalesNumerLabel_; }
    const std::shared_ptr<ui::Label>& goodsMaterialLabel() const { return goodsMaterialLabel_; }
    std::shared_ptr<KVRStockOutView> stockView() const { return stockView_.lock(); }

    void layoutSubviews() override;

private:
    std::shared_ptr<const KVRProduct> product_;
    std::shared_ptr<ui::ImageView> mallImageView_;
    std::shared_ptr<ui::Label> goodsNameLabel_;
    std::shared_ptr<ui::Label> goodsPriceLabel_;
    std::shared_ptr<ui::Label> goodsSalesNumerLabel_;
    std::shared_ptr<ui::Label> goodsMaterialLabel_;
    std::weak_ptr<KVRStockOutView> stockView_;
};
