/*
 * Draws one product of an order as a picture with its name and price beside it, above a thin
 * dividing line. The constructor fixes the frames from the screen width; setCellWithDict() turns
 * the raw dictionary into a product record and sets picture, name and price from it.
 */
#include "app/cart/OrderDetailProductCell.h"

#include "app/api/records/KVROrderDetailProductInfo.h"
#include "app/cart/KVROrderAmount.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

OrderDetailProductCell::OrderDetailProductCell()
    : ui::CollectionViewCell({0, 0, ui::Screen::main().size().width, kHeight}) {
    const double W = ui::Screen::main().size().width;
    setBackgroundColor(ui::Color::white());
    imageView = ui::ImageView::create({15, 10, 70, 70});
    imageView->setAccessibilityIdentifier("imageView");
    contentView()->addSubview(imageView);
    // The text starts at 95, 10 past the picture's right edge at 85, and W - 110 keeps 15 free on
    // the right: a width of 320 gives 210, ending at 305.
    titleLabel = ui::Label::create({95, 10, W - 110, 44});
    titleLabel->setFont(ui::Font::systemFont(14));
    titleLabel->setNumberOfLines(2);
    titleLabel->setTextColor(ui::Color::fromRGB255(56, 49, 49));
    titleLabel->setAccessibilityIdentifier("titleLabel");
    contentView()->addSubview(titleLabel);
    priceLabel = ui::Label::create({95, 56, W - 110, 24});
    priceLabel->setFont(ui::Font::systemFont(14));
    priceLabel->setTextColor(ui::Color::fromRGB255(221, 39, 39));
    priceLabel->setAccessibilityIdentifier("priceLabel");
    contentView()->addSubview(priceLabel);
    auto line = ui::View::create({15, kHeight - 0.5, W - 15, 0.5});
    line->setBackgroundColor(ui::Color::fromRGB255(233, 233, 233));
    contentView()->addSubview(line);
}

void OrderDetailProductCell::setCellWithDict(const base::Json& product) {
    auto info = KVROrderDetailProductInfo::orderDetailProductInfoWithDictionary(product);
    imageView->setImageWithURL(info->product_image_url.value_or(""), ui::Image::named("home_placeholder"));
    // A product without a name gets an empty text, which also removes the name left by the cell's
    // last use.
    titleLabel->setText(info->product_name.value_or(""));
    priceLabel->setText("￥" + KVROrderAmount::moneyOf(info->product_price).oneDecimalText());
}
