#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/mall/KVRMallProductTileCell.h"

// An older mall grid cell: picture, name, price, monthly sales, material with lens, and a try-on selection mark
// shown only while the cell may be selected.
class KVRMallGoodsCollectionCell : public KVRMallProductTileCell {
public:
    static constexpr const char* kReuseIdentifier = "KVRMallGoodsCollectionCell";
    static constexpr const char* kSelectedImage = "mall_try_selected";
    static constexpr const char* kUnselectedImage = "mall_try_unselected";

    explicit KVRMallGoodsCollectionCell(const ui::Rect& frame = {});
    std::string typeName() const override { return "KVRMallGoodsCollectionCell"; }

    // The mark shows only for YES; nothing or NO hides it.
    void setCanSelected(std::optional<bool> canSelected);
    const std::optional<bool>& canSelected() const { return canSelected_; }
    void showSelectedImage();
    void showUnselectedImage();

    const std::shared_ptr<ui::ImageView>& goodsImageView() const { return pictureView(); }
    const std::shared_ptr<ui::Label>& goodsWearNumerLabel() const { return salesLabel(); }
    const std::shared_ptr<ui::ImageView>& goodsSelectedImageView() const { return goodsSelectedImageView_; }

    void layoutSubviews() override;

private:
    std::optional<bool> canSelected_;
    std::shared_ptr<ui::ImageView> goodsSelectedImageView_;
};
