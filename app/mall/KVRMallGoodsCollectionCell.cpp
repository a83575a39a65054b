#include "app/mall/KVRMallGoodsCollectionCell.h"

#include "app/api/records/KVRProduct.h"
#include "app/mall/KVRMallProductTexts.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

std::shared_ptr<ui::Label> mallGoodsLabel(double size, const ui::Color& color, const char* name) {
    auto label = ui::Label::create();
    label->setFont(ui::Font::systemFont(size));
    label->setTextColor(color);
    label->setAccessibilityIdentifier(name);
    return label;
}

} // namespace

KVRMallGoodsCollectionCell::KVRMallGoodsCollectionCell(const ui::Rect& frame) : ui::CollectionViewCell(frame) {
    setBackgroundColor(ui::Color::white());
    goodsImageView_ = ui::ImageView::create();
    goodsImageView_->setAccessibilityIdentifier("goodsImageView");
    goodsImageView_->setImage(ui::Image::named(kPlaceholderImage));
    goodsNameLabel_ = mallGoodsLabel(14, ui::Color::fromRGB255(56, 49, 49), "goodsNameLabel");
    goodsPriceLabel_ = mallGoodsLabel(16, ui::Color::fromRGB255(253, 98, 98), "goodsPriceLabel");
    goodsWearNumerLabel_ = mallGoodsLabel(11, ui::Color::fromRGB255(134, 134, 134), "goodsWearNumerLabel");
    goodsWearNumerLabel_->setTextAlignment(ui::TextAlignment::Right);
    goodsMaterialLabel_ = mallGoodsLabel(11, ui::Color::fromRGB255(134, 134, 134), "goodsMaterialLabel");
    goodsSelectedImageView_ = ui::ImageView::create();
    goodsSelectedImageView_->setAccessibilityIdentifier("goodsSelectedImageView");
    goodsSelectedImageView_->setImage(ui::Image::named(kUnselectedImage));
    goodsSelectedImageView_->setHidden(true);
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
             goodsImageView_, goodsNameLabel_, goodsPriceLabel_, goodsWearNumerLabel_, goodsMaterialLabel_,
             goodsSelectedImageView_}) {
        contentView()->addSubview(view);
    }
}

void KVRMallGoodsCollectionCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    const double w = bounds().width();
    goodsImageView_->setFrame({0, 0, w, w});
    goodsSelectedImageView_->setFrame({w - 28, 6, 22, 22});
    goodsNameLabel_->setFrame({6, w + 2, w - 12, 20});
    goodsMaterialLabel_->setFrame({6, w + 22, w - 12, 16});
    goodsPriceLabel_->setFrame({6, w + 38, w / 2 - 6, 22});
    goodsWearNumerLabel_->setFrame({w / 2, w + 38, w / 2 - 6, 22});
}

void KVRMallGoodsCollectionCell::setProduct(std::shared_ptr<const KVRProduct> product) {
    product_ = std::move(product);
    if (!product_) return;
    goodsNameLabel_->setText(product_->name.value_or(""));
    goodsPriceLabel_->setText(KVRMallProductTexts::priceText(*product_));
    goodsWearNumerLabel_->setText(KVRMallProductTexts::salesText(*product_));
    goodsImageView_->setImageWithURL(product_->imageUrlString.value_or(""), ui::Image::named(kPlaceholderImage));
    goodsMaterialLabel_->setText(KVRMallProductTexts::materialText(*product_));
}

void KVRMallGoodsCollectionCell::setCanSelected(std::optional<bool> canSelected) {
    canSelected_ = canSelected;
    goodsSelectedImageView_->setHidden(!canSelected_.value_or(false));
}

void KVRMallGoodsCollectionCell::showSelectedImage() { goodsSelectedImageView_->setImage(ui::Image::named(kSelectedImage)); }

void KVRMallGoodsCollectionCell::showUnselectedImage() {
    goodsSelectedImageView_->setImage(ui::Image::named(kUnselectedImage));
}
