/*
 * Fills a square grey tile with a product's picture and keeps the picture stretched over the
 * content view whenever the cell is laid out.
 */
#include "app/cart/ProductImageCell.h"

#include <nlohmann/json.hpp>

#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

ProductImageCell::ProductImageCell() : ui::CollectionViewCell({0, 0, kSide, kSide}) {
    imageView = ui::ImageView::create({0, 0, kSide, kSide});
    imageView->setBackgroundColor(ui::Color::fromRGB255(240, 240, 240));
    imageView->setAccessibilityIdentifier("imageView");
    contentView()->addSubview(imageView);
}

void ProductImageCell::setCellWithDict(const base::Json& product) {
    // Text is read only after both kinds are checked, so a product that is no dictionary ends as
    // an empty address with the placeholder.
    const base::Json* url = product.is_object() ? base::objectForKeyNotNull(product, "url") : nullptr;
    imageView->setImageWithURL(url && url->is_string() ? url->get<std::string>() : std::string(),
                               ui::Image::named("placeholder"));
}

void ProductImageCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    imageView->setFrame(contentView()->bounds());
}
