#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/CollectionViewCell.h"

class KVRProduct;
namespace ui {
class ImageView;
class Label;
} // namespace ui

// An older mall grid cell: picture, name, price, monthly sales, material with lens, and a try-on selection mark
// shown only while the cell may be selected.
class KVRMallGoodsCollectionCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "KVRMallGoodsCollectionCell";
    static constexpr const char* kPlaceholderImage = "share_product_default_image";
    static constexpr const char* kSelectedImage = "mall_try_selected";
    static constexpr const char* kUnselectedImage = "mall_try_unselected";

    explicit KVRMallGoodsCollectionCell(const ui::Rect& frame = {});
    std::string typeName() const override { return "KVRMallGoodsCollectionCell"; }

    void setProduct(std::shared_ptr<const KVRProduct> product);
    const std::shared_ptr<const KVRProduct>& product() const { return product_; }
    // The mark shows only for YES; nothing or NO hides it.
    void setCanSelected(std::optional<bool> canSelected);
    const std::optional<bool>& canSelected() const { return canSelected_; }
    void showSelectedImage();
    void showUnselectedImage();

    const std::shared_ptr<ui::ImageView>& goodsImageView() const { return goodsImageView_; }
    const std::shared_ptr<ui::Label>& goodsNameLabel() const { return goodsNameLabel_; }
    const std::shared_ptr<ui::Label>& goodsPriceLabel() const { return goodsPriceLabel_; }
    const std::shared_ptr<ui::Label>& goodsWearNumerLabel() const { return goodsWearNumerLabel_; }
    const std::shared_ptr<ui::Label>& goodsMaterialLabel() const { return goodsMaterialLabel_; }
    const std::shared_ptr<ui::ImageView>& goodsSelectedImageView() const { return goodsSelectedImageView_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<const KVRProduct> product_;
    std::optional<bool> canSelected_;
    std::shared_ptr<ui::ImageView> goodsImageView_;
    std::shared_ptr<ui::Label> goodsNameLabel_;
    std::shared_ptr<ui::Label> goodsPriceLabel_;
    std::shared_ptr<ui::Label> goodsWearNumerLabel_;
    std::shared_ptr<ui::Label> goodsMaterialLabel_;
    std::shared_ptr<ui::ImageView> goodsSelectedImageView_;
};
