/*
 * Shows a product row from either of two record types. The two public setters pick the picture,
 * name and price out of their record and meet in p_fill, which sets all three views, so a reused
 * row keeps nothing of the product it showed before.
 */
#include "app/mall/SearchResultCell.h"

#include "app/api/records/KVRFilterResultInfo.h"
#include "app/api/records/KVRSearchResultInfo.h"
#include "app/kit/KVRMoney.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

SearchResultCell::SearchResultCell(const ui::Rect& frame) : ui::CollectionViewCell(frame) {
    setBackgroundColor(ui::Color::fromRGB255(255, 255, 255));
    imageView_ = ui::ImageView::create();
    imageView_->setAccessibilityIdentifier("imageView");
    imageView_->setClipsToBounds(true);
    titleLabel_ = ui::Label::create();
    titleLabel_->setAccessibilityIdentifier("titleLabel");
    titleLabel_->setFont(ui::Font::systemFont(15));
    titleLabel_->setTextColor(ui::Color::fromRGB255(56, 49, 49));
    titleLabel_->setNumberOfLines(2);
    priceLabel_ = ui::Label::create();
    priceLabel_->setAccessibilityIdentifier("priceLabel");
    priceLabel_->setFont(ui::Font::systemFont(16));
    priceLabel_->setTextColor(ui::Color::fromRGB255(253, 98, 98));
    contentView()->addSubview(imageView_);
    contentView()->addSubview(titleLabel_);
    contentView()->addSubview(priceLabel_);
}

void SearchResultCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    const double w = bounds().width();
    const double h = bounds().height();
    // The picture ends at 142, and the texts start 12 points further on at 154. Their width of w -
    // 166 leaves 12 points free on the right: in a row of 375 they are 209 wide.
    imageView_->setFrame({12, 10, 130, h - 20});
    titleLabel_->setFrame({154, 16, w - 166, 40});
    priceLabel_->setFrame({154, h - 40, w - 166, 24});
}

// A value that gives no amount yields an empty text, not a lone currency sign or a zero price.
std::string SearchResultCell::priceText(const base::Json& price) {
    auto amount = KVRMoney::fromJson(price);
    return amount ? "￥" + amount->oneDecimalText() : std::string();
}

void SearchResultCell::p_fill(const std::optional<std::string>& imageUrl, const std::optional<std::string>& title,
                              const base::Json& price) {
    auto placeholder = ui::Image::named(kPlaceholderImage);
    if (imageUrl && !imageUrl->empty()) {
        imageView_->setImageWithURL(*imageUrl, placeholder);
    } else {
        // A missing address and an empty one are treated alike. The placeholder is set outright
        // here, because a reused row would otherwise go on showing the last product's picture.
        imageView_->setImage(placeholder);
    }
    titleLabel_->setText(title.value_or(""));
    priceLabel_->setText(priceText(price));
}

void SearchResultCell::setCellWithSearchInfo(const KVRSearchResultInfo& info, const base::Json& price) {
    p_fill(info.image_url, info.product_name, price);
}

void SearchResultCell::setCellWithFilterInfo(const KVRFilterResultInfo& info, const base::Json& price) {
    p_fill(info.image_url, info.name, price);
}
