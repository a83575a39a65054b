/*
 * Builds and fills the product tile that more specific mall cells extend. The constructor creates
 * the views once, layout places them from the width alone, and `setProduct` writes the texts and
 * picture before calling `productDidChange`, where a subclass adds its own changes.
 */
#include "app/mall/KVRMallProductTileCell.h"

#include "app/api/records/KVRProduct.h"
#include "app/mall/KVRMallProductTexts.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

std::shared_ptr<ui::Label> mallTileLabel(double size, const ui::Color& color, const char* name) {
    auto label = ui::Label::create();
    label->setFont(ui::Font::systemFont(size));
    label->setTextColor(color);
    label->setAccessibilityIdentifier(name);
    return label;
}

} // namespace

// The two names become accessibility identifiers, so each subclass can expose the shared picture
// and sales label under its own terms.
KVRMallProductTileCell::KVRMallProductTileCell(const ui::Rect& frame, const char* pictureName,
                                               const char* salesLabelName)
    : ui::CollectionViewCell(frame) {
    setBackgroundColor(ui::Color::white());
    pictureView_ = ui::ImageView::create();
    pictureView_->setAccessibilityIdentifier(pictureName);
    pictureView_->setImage(ui::Image::named(kPlaceholderImage));
    goodsNameLabel_ = mallTileLabel(14, ui::Color::fromRGB255(56, 49, 49), "goodsNameLabel");
    goodsPriceLabel_ = mallTileLabel(16, ui::Color::fromRGB255(253, 98, 98), "goodsPriceLabel");
    salesLabel_ = mallTileLabel(11, ui::Color::fromRGB255(134, 134, 134), salesLabelName);
    salesLabel_->setTextAlignment(ui::TextAlignment::Right);
    goodsMaterialLabel_ = mallTileLabel(11, ui::Color::fromRGB255(134, 134, 134), "goodsMaterialLabel");
    // The picture goes in first, so views added later are drawn above it.
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
             pictureView_, goodsNameLabel_, goodsPriceLabel_, salesLabel_, goodsMaterialLabel_}) {
        contentView()->addSubview(view);
    }
}

void KVRMallProductTileCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    const double w = bounds().width();
    // The picture is a square as wide as the cell, and the rows below are offset from that width.
    // At width 170 the name starts at 172, the material at 192 and the price row at 208, ending at
    // 230, so the cell needs a height of width plus 60.
    pictureView_->setFrame({0, 0, w, w});
    goodsNameLabel_->setFrame({6, w + 2, w - 12, 20});
    goodsMaterialLabel_->setFrame({6, w + 22, w - 12, 16});
    goodsPriceLabel_->setFrame({6, w + 38, w / 2 - 6, 22});
    // Shares the price's row: at width 170 the price takes 6 to 85 and the sales 85 to 164.
    salesLabel_->setFrame({w / 2, w + 38, w / 2 - 6, 22});
}

void KVRMallProductTileCell::setProduct(std::shared_ptr<const KVRProduct> product) {
    product_ = std::move(product);
    // Null is stored, but the tile keeps its earlier texts and picture and the hook is not called.
    // An override of `productDidChange` can therefore rely on a product being set.
    if (!product_) return;
    goodsNameLabel_->setText(product_->name.value_or(""));
    goodsPriceLabel_->setText(KVRMallProductTexts::priceText(*product_));
    salesLabel_->setText(KVRMallProductTexts::salesText(*product_));
    pictureView_->setImageWithURL(product_->imageUrlString.value_or(""), ui::Image::named(kPlaceholderImage));
    goodsMaterialLabel_->setText(KVRMallProductTexts::materialText(*product_));
    productDidChange();
}
