/*
 * Shows one picture that fills a rounded, clipped tile; setCellWithCart3ItemInfo picks the
 * address, stores it in imageURL and starts the load with a placeholder.
 */
#include "app/cart/Order3ProductCell.h"

#include "app/api/records/KVRCart3ItemInfo.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

Order3ProductCell::Order3ProductCell() {
    setCornerRadius(5);
    setClipsToBounds(true);
    imageView = ui::ImageView::create();
    imageView->setAccessibilityIdentifier("imageView");
    imageView->setBackgroundColor(ui::Color::fromRGB255(240, 240, 240));
    contentView()->addSubview(imageView);
}

std::shared_ptr<Order3ProductCell> Order3ProductCell::create() { return std::make_shared<Order3ProductCell>(); }

void Order3ProductCell::setCellWithCart3ItemInfo(const KVRCart3ItemInfo& info) {
    // An empty lens address counts as none, so the product picture is used; with neither address
    // present, imageURL becomes the empty text.
    const bool lens = info.lens_thumb_url && !info.lens_thumb_url->empty();
    imageURL = lens ? *info.lens_thumb_url : info.product_thumb_url.value_or("");
    imageView->setImageWithURL(imageURL, ui::Image::named("placeholder"));
}

void Order3ProductCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    imageView->setFrame(contentView()->bounds());
}
