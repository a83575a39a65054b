#include "app/mall/KVRMallCell.h"

#include "app/api/records/KVRProduct.h"
#include "app/home/KVRStockOutView.h"
#include "app/mall/KVRMallGoodsCollectionCell.h"
#include "app/mall/KVRMallProductTexts.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

std::shared_ptr<ui::Label> mallCellLabel(double size, const ui::Color& color, const char* name) {
    auto label = ui::Label::create();
    label->setFont(ui::Font::systemFont(size));
    label->setTextColor(color);
    label->setAccessibilityIdentifier(name);
    return label;
}

} // namespace

KVRMallCell::KVRMallCell(const ui::Rect& frame) : ui::CollectionViewCell(frame) {
    setBackgroundColor(ui::Color::white());
    mallImageView_ = ui::ImageView::create({0, 0, frame.width(), frame.width()});
    mallImageView_->setAccessibilityIdentifier("mallImageView");
    mallImageView_->setImage(ui::Image::named(KVRMallGoodsCollectionCell::kPlaceholderImage));
    goodsNameLabel_ = mallCellLabel(14, ui::Color::fromRGB255(56, 49, 49), "goodsNameLabel");
    goodsPriceLabel_ = mallCellLabel(16, ui::Color::fromRGB255(253, 98, 98), "goodsPriceLabel");
    goodsSalesNumerLabel_ = mallCellLabel(11, ui::Color::fromRGB255(134, 134, 134), "goodsSalesNumerLabel");
    goodsSalesNumerLabel_->setTextAlignment(ui::TextAlignment::Right);
    goodsMaterialLabel_ = mallCellLabel(11, ui::Color::fromRGB255(134, 134, 134), "goodsMaterialLabel");
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
             mallImageView_, goodsNameLabel_, goodsPriceLabel_, goodsSalesNumerLabel_, goodsMaterialLabel_}) {
        contentView()->addSubview(view);
    }
    // The sold-out overlay lies just above the picture, in the picture's parent.
    auto overlay = KVRStockOutView::create(mallImageView_->frame());
    contentView()->insertSubviewAbove(overlay, mallImageView_);
    overlay->setHidden(true);
    stockView_ = overlay;
}

void KVRMallCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    const double w = bounds().width();
    mallImageView_->setFrame({0, 0, w, w});
    goodsNameLabel_->setFrame({6, w + 2, w - 12, 20});
    goodsMaterialLabel_->setFrame({6, w + 22, w - 12, 16});
    goodsPriceLabel_->setFrame({6, w + 38, w / 2 - 6, 22});
    goodsSalesNumerLabel_->setFrame({w / 2, w + 38, w / 2 - 6, 22});
    if (auto overlay = stockView()) overlay->setFrame(mallImageView_->frame());
}

void KVRMallCell::setProduct(std::shared_ptr<const KVRProduct> product) {
    product_ = std::move(product);
    if (!product_) return;
    goodsNameLabel_->setText(product_->name.value_or(""));
    goodsPriceLabel_->setText(KVRMallProductTexts::priceText(*product_));
    goodsSalesNumerLabel_->setText(KVRMallProductTexts::salesText(*product_));
    mallImageView_->setImageWithURL(product_->imageUrlString.value_or(""),
                                    ui::Image::named(KVRMallGoodsCollectionCell::kPlaceholderImage));
    goodsMaterialLabel_->setText(KVRMallProductTexts::materialText(*product_));
    if (auto overlay = stockView()) overlay->setHidden(product_->inventory > 0);
}
