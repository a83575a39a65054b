#include "app/reviews/OrderImageCell.h"

#include <nlohmann/json.hpp>


OrderImageCell::OrderImageCell() : ui::CollectionViewCell({0, 0, kSide, kSide}) {
    setBackgroundColor(ui::Color::white());
    imageView = ui::ImageView::create({0, 0, kSide, kSide});
    imageView->setAccessibilityIdentifier("orderImage");
    contentView()->addSubview(imageView);
}

void OrderImageCell::loadData(const base::Json& product) {
    const base::Json* url = product.is_object() ? base::objectForKeyNotNull(product, "url") : nullptr;
    if (url && url->is_string()) {
        imageView->setImageWithURL(url->get<std::string>());
    } else {
        imageView->cancelImageLoad();
        imageView->setImage(nullptr);
    }
}
