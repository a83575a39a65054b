/*
 * Fills a product tile and switches it between a marked and an unmarked look. Every public
 * instance method that changes the tile first calls buildIfNeeded, so they work in any order on a
 * new tile. Content and look are independent: setData leaves colours and border alone, and the
 * style setters leave text and picture alone. A reused tile therefore keeps its last look until a
 * style setter runs.
 */
#include "app/product/detailHistoryCell.h"

#include "app/api/records/RecordReading.h"
#include "app/kit/KVRMoney.h"
#include "app/kit/UIViewDDAddition.h"
#include "platform/base/Format.h"
#include "platform/base/ValueReading.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

namespace {

const ui::Color kRed = ui::Color::fromRGB255(221, 39, 39);

} // namespace

// On a screen 320 wide this gives (320 − 20) ÷ 3 = 100, so the tile is 100 × 140.
double detailHistoryCell::tileWidth() { return (ui::Screen::main().size().width - 20) / 3; }

void detailHistoryCell::buildIfNeeded() {
    // The picture stands for all three parts, which are created together.
    if (imageView_) return;
    const double w = tileWidth();
    // The 40 extra points hold the 5 above the picture, two text lines of 15 and 5 left over at
    // the bottom.
    UIViewDDAddition::setSize(*this, {w, w + 40});
    imageView_ = ui::ImageView::create({0, 5, w, w});
    imageView_->setBackgroundColor(ui::Color::gray());
    imageView_->setBorderColor(kRed);
    contentView()->addSubview(imageView_);
    tittleLable_ = ui::Label::create({0, UIViewDDAddition::bottom(*imageView_), w, 15});
    tittleLable_->setFont(ui::Font::systemFont(14));
    tittleLable_->setTextColor(ui::Color::fromRGB255(56, 49, 49));
    tittleLable_->setTextAlignment(ui::TextAlignment::Left);
    // A name longer than the tile ends in an ellipsis.
    tittleLable_->setLineBreakMode(ui::LineBreakMode::TruncateTail);
    contentView()->addSubview(tittleLable_);
    priceLable_ = ui::Label::create({0, UIViewDDAddition::bottom(*tittleLable_), w, 15});
    priceLable_->setFont(ui::Font::systemFont(14));
    priceLable_->setTextColor(ui::Color::fromRGB255(253, 98, 98));
    priceLable_->setTextAlignment(ui::TextAlignment::Left);
    contentView()->addSubview(priceLable_);
}

void detailHistoryCell::setData(const base::Json& product) {
    buildIfNeeded();
    // A missing name sets an empty text, which also clears the name of the product shown before in
    // a reused tile.
    tittleLable_->setText(api::readScalarText(product, "product_name").value_or(""));
    priceLable_->setText("¥" + KVRMoney::fromJsonOrZero(base::objectForKeyNotNull(product, "product_price")).oneDecimalText());
    imageView_->setImageWithURL(api::readScalarText(product, "thumbnail_url").value_or(""),
                                ui::Image::named("placeholder"));
}

void detailHistoryCell::setUnSelecteStyle() {
    buildIfNeeded();
    tittleLable_->setTextColor(ui::Color::fromRGB255(56, 49, 49));
    // A width of 0 is what makes the border disappear; its colour can stay red.
    imageView_->setBorderWidth(0);
    imageView_->setBorderColor(kRed);
}

void detailHistoryCell::setSelecteStyle() {
    buildIfNeeded();
    tittleLable_->setTextColor(kRed);
    imageView_->setBorderWidth(1);
    imageView_->setBorderColor(kRed);
}
