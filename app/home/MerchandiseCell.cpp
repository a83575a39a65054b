/*
 * Builds the tile's subviews on first use and fills them from one JSON good. setData is the way
 * in: it calls initUI while the picture view is missing, then overwrites picture, name and price
 * together, so a reused tile keeps no values of its previous good.
 */
#include "app/home/MerchandiseCell.h"

#include "app/home/HomeReplyValues.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// The frames are fixed and stack to the tile's 150 points: picture 0 to 95, name 95 to 130, price
// 130 to 150.
void MerchandiseCell::initUI() {
    setBackgroundColor(ui::Color::white());
    auto content = contentView();
    content->setBackgroundColor(ui::Color::white());
    iconImage_ = ui::ImageView::create({0, 0, 95, 95});
    content->addSubview(iconImage_);
    tittleLable_ = ui::Label::create({5, 95, 85, 35});
    tittleLable_->setFont(ui::Font::systemFont(12));
    tittleLable_->setNumberOfLines(0);
    tittleLable_->setAccessibilityIdentifier("tittleLable");
    content->addSubview(tittleLable_);
    priceLable_ = ui::Label::create({5, 130, 85, 20});
    priceLable_->setFont(ui::Font::systemFont(14));
    priceLable_->setTextColor(ui::Color::fromRGB255(253, 98, 98));
    priceLable_->setAccessibilityIdentifier("priceLable");
    content->addSubview(priceLable_);
    // Covers the last point of the width, 94 to 95, beside the picture only; added after the
    // picture so that it draws on top.
    rightLine_ = ui::View::create({94, 0, 1, 95});
    rightLine_->setBackgroundColor(ui::Color::fromRGB255(189, 189, 189));
    content->addSubview(rightLine_);
}

void MerchandiseCell::setData(const base::Json& merchandise) {
    if (!iconImage_) initUI();
    const auto url = homereply::text(homereply::member(&merchandise, "merchandise_url"));
    iconImage_->setImageWithURL(url.value_or(""), ui::Image::named("placeholder"));
    tittleLable_->setText(homereply::text(homereply::member(&merchandise, "merchandise_name")).value_or(""));
    priceLable_->setText(homereply::priceText(homereply::member(&merchandise, "merchandise_price")));
}
