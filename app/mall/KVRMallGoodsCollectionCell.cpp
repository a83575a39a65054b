/*
 * Adds a selection mark to the shared product tile. Whether the mark is visible and which image it
 * carries are separate: `setCanSelected` controls the first, the two show methods the second.
 */
#include "app/mall/KVRMallGoodsCollectionCell.h"

#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

KVRMallGoodsCollectionCell::KVRMallGoodsCollectionCell(const ui::Rect& frame)
    : KVRMallProductTileCell(frame, "goodsImageView", "goodsWearNumerLabel") {
    goodsSelectedImageView_ = ui::ImageView::create();
    goodsSelectedImageView_->setAccessibilityIdentifier("goodsSelectedImageView");
    goodsSelectedImageView_->setImage(ui::Image::named(kUnselectedImage));
    goodsSelectedImageView_->setHidden(true);
    // Added after the base class's views, so it is drawn over the picture.
    contentView()->addSubview(goodsSelectedImageView_);
}

void KVRMallGoodsCollectionCell::layoutSubviews() {
    KVRMallProductTileCell::layoutSubviews();
    const double w = bounds().width();
    // At width 170 the mark spans 142 to 164, leaving 6 points at the right.
    goodsSelectedImageView_->setFrame({w - 28, 6, 22, 22});
}

void KVRMallGoodsCollectionCell::setCanSelected(std::optional<bool> canSelected) {
    canSelected_ = canSelected;
    goodsSelectedImageView_->setHidden(!canSelected_.value_or(false));
}

void KVRMallGoodsCollectionCell::showSelectedImage() { goodsSelectedImageView_->setImage(ui::Image::named(kSelectedImage)); }

void KVRMallGoodsCollectionCell::showUnselectedImage() {
    goodsSelectedImageView_->setImage(ui::Image::named(kUnselectedImage));
}
