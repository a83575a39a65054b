/*
 * Builds its one picture view on first need and shows a picture from an address or a product
 * dictionary. Both loaders end in showPicture, so a reused cell without a usable address is
 * emptied.
 */
#include "app/reviews/OrderImageCell.h"

#include <nlohmann/json.hpp>

#include "app/reviews/ReviewViewParts.h"

OrderImageCell::OrderImageCell() : ui::CollectionViewCell({0, 0, kSide, kSide}) { initUI(); }

void OrderImageCell::initUI() {
    if (imageView) return;
    // Only the size is forced to the square; the origin already set is kept.
    auto bounds = frame();
    bounds.size = {kSide, kSide};
    setFrame(bounds);
    setBackgroundColor(ui::Color::white());
    imageView = ui::ImageView::create({0, 0, kSide, kSide});
    imageView->setAccessibilityIdentifier("imageView");
    contentView()->addSubview(imageView);
}

void OrderImageCell::loadUrl(const std::string& url) {
    initUI();
    reviewparts::showPicture(*imageView, url);
}

void OrderImageCell::loadData(const base::Json& product) {
    const base::Json* url = product.is_object() ? base::objectForKeyNotNull(product, "url") : nullptr;
    loadUrl(url && url->is_string() ? url->get<std::string>() : std::string());
}
