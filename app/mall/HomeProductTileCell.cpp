/*
 * Builds, lays out and fills a product tile whose sales wording and placeholder come from the
 * subclass. A list calls dequeueFilled, which fetches a reusable cell and passes the product at
 * that position to setCellWithDict; the virtual call lets a subclass add its own step. Layout
 * depends on bounds alone, so a tile may be filled before or after it is laid out. The constructor
 * creates the five views once, and refilling only changes their content.
 */
#include "app/mall/HomeProductTileCell.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "app/api/records/KVRHomeInfo.h"
#include "app/kit/KVRMoney.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

HomeProductTileCell::HomeProductTileCell(const ui::Rect& frame, std::string placeholderImage)
    : ui::CollectionViewCell(frame), placeholderImage_(std::move(placeholderImage)) {
    imageView_ = ui::ImageView::create();
    imageView_->setAccessibilityIdentifier("imageView");
    imageView_->setClipsToBounds(true);
    titleLabel_ = tileLabel("titleLabel", 14, ui::Color::fromRGB255(56, 49, 49));
    frameGlassLabel_ = tileLabel("frameGlassLabel", 12, ui::Color::fromRGB255(134, 134, 134));
    priceLabel_ = tileLabel("priceLabel", 15, ui::Color::fromRGB255(253, 98, 98));
    buyNumberLabel_ = tileLabel("buyNumberLabel", 12, ui::Color::fromRGB255(134, 134, 134));
    buyNumberLabel_->setTextAlignment(ui::TextAlignment::Right);
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{imageView_, titleLabel_, frameGlassLabel_,
                                                                            priceLabel_, buyNumberLabel_}) {
        contentView()->addSubview(view);
    }
}

std::shared_ptr<ui::Label> HomeProductTileCell::tileLabel(const char* name, double fontSize, const ui::Color& color) {
    auto label = ui::Label::create();
    label->setAccessibilityIdentifier(name);
    label->setFont(ui::Font::systemFont(fontSize));
    label->setTextColor(color);
    return label;
}

// The 70 points kept back hold the three text rows: a tile 255.5 high gets a picture of 185.5. The
// floor of 0 covers a cell made with an empty frame, which would otherwise give a height of -70.
double HomeProductTileCell::pictureHeight() const { return std::max(0.0, bounds().height() - 70); }

void HomeProductTileCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    const double w = bounds().width();
    const double picture = pictureHeight();
    imageView_->setFrame({0, 0, w, picture});
    titleLabel_->setFrame({8, picture + 6, w - 16, 20});
    frameGlassLabel_->setFrame({8, picture + 26, w - 16, 18});
    // Price and sales share the last row, which ends at picture + 66, normally 4 points above the
    // tile's bottom edge.
    priceLabel_->setFrame({8, picture + 46, w * 0.5, 20});
    buyNumberLabel_->setFrame({w * 0.5, picture + 46, w * 0.5 - 8, 20});
}

std::shared_ptr<ui::CollectionViewCell> HomeProductTileCell::dequeueFilled(ui::CollectionView& collectionView,
                                                                           const std::string& identifier,
                                                                           const ui::IndexPath& indexPath,
                                                                           const base::Json& products) {
    // The cast gives null when another kind of cell is registered under the identifier, and the
    // caller then gets null.
    auto cell =
        std::dynamic_pointer_cast<HomeProductTileCell>(collectionView.dequeueReusableCell(identifier, indexPath));
    if (cell && indexPath.item() >= 0 && static_cast<std::size_t>(indexPath.item()) < products.size()) {
        cell->setCellWithDict(products[static_cast<std::size_t>(indexPath.item())]);
    }
    return cell;
}

std::string HomeProductTileCell::priceText(const base::Json& price) {
    auto amount = KVRMoney::fromJson(price);
    return amount ? "￥" + amount->oneDecimalText() : std::string();
}

void HomeProductTileCell::setCellWithDict(const base::Json& dict) {
    if (!dict.is_object()) return;
    auto info = KVRHomeInfo::homeInfoWithDictionary(dict);
    auto placeholder = ui::Image::named(placeholderImage_);
    // Picture and texts are all written on each fill, since a reused cell still shows its previous
    // product; a missing or empty picture address brings the placeholder back.
    if (info->image && !info->image->empty()) {
        imageView_->setImageWithURL(*info->image, placeholder);
    } else {
        imageView_->setImage(placeholder);
    }
    titleLabel_->setText(info->title.value_or(""));
    frameGlassLabel_->setText(info->material.value_or("") + "  " + info->glasslenss.value_or(""));
    auto price = dict.find("product_price");
    priceLabel_->setText(price == dict.end() ? std::string() : priceText(*price));
    buyNumberLabel_->setText(salesText(info->sales.value_or("0")));
}
