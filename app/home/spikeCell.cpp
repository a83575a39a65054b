/*
 * Builds a tile of fixed size, not scaled to the screen, and fills it from one item's JSON.
 * setData creates the views on its first call, then overwrites the picture and both prices, so a
 * reused tile shows only the new item.
 */
#include "app/home/spikeCell.h"

#include "app/home/HomeReplyValues.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

void spikeCell::initUI() {
    setBackgroundColor(ui::Color::white());
    auto content = contentView();
    content->setBackgroundColor(ui::Color::white());
    iconImage_ = ui::ImageView::create({0, 0, 90, 90});
    iconImage_->setAccessibilityIdentifier("iconImage");
    content->addSubview(iconImage_);
    price_ = ui::Label::create({20, 90, 50, 15});
    price_->setFont(ui::Font::systemFont(12));
    price_->setTextAlignment(ui::TextAlignment::Center);
    price_->setTextColor(ui::Color::gray());
    price_->setAccessibilityIdentifier("price");
    content->addSubview(price_);
    // Its middle, 97.25 + 0.25 = 97.5, is the middle of the price label (90 + 15 / 2). It spans
    // the label's 50 points, however short the price is, and is added after the label to lie over
    // it.
    discountLine_ = ui::View::create({20, 97.25, 50, 0.5});
    discountLine_->setBackgroundColor(ui::Color::fromRGB255(56, 49, 49, 0.5));
    content->addSubview(discountLine_);
    discountPrice_ = ui::Label::create({0, 105, 90, 20});
    discountPrice_->setFont(ui::Font::systemFont(14));
    discountPrice_->setTextAlignment(ui::TextAlignment::Center);
    discountPrice_->setTextColor(ui::Color::fromRGB255(253, 98, 98));
    discountPrice_->setAccessibilityIdentifier("discountPrice");
    content->addSubview(discountPrice_);
    // Takes the last point of the 90-point width and stops at the picture's bottom edge, so the
    // prices have no divider beside them.
    rightLine_ = ui::View::create({89, 0, 1, 90});
    rightLine_->setBackgroundColor(ui::Color::fromRGB255(208, 209, 210));
    content->addSubview(rightLine_);
}

void spikeCell::setData(const base::Json& item) {
    if (!iconImage_) initUI();
    price_->setText(homereply::priceText(homereply::member(&item, "price")));
    discountPrice_->setText(homereply::priceText(homereply::member(&item, "spike_price")));
    const auto url = homereply::text(homereply::member(&item, "image_url"));
    iconImage_->setImageWithURL(url.value_or(""), ui::Image::named("placeholder"));
}
