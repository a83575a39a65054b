/*
 * Lays out one goods row and fills it from a JSON dictionary. Building and filling are separate
 * steps: initUI creates the views once with fixed frames worked out from the screen width, and
 * loadDataWithDict calls it first, then overwrites the picture and all three texts. A reused cell
 * therefore carries nothing over from its former row.
 */
#include "app/product/MerchandiseListCell.h"


#include "app/api/records/RecordReading.h"
#include "app/kit/KVRMoney.h"
#include "platform/base/ValueReading.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

// Creates no subviews; until initUI has run, the view accessors return null.
MerchandiseListCell::MerchandiseListCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {}

std::shared_ptr<MerchandiseListCell> MerchandiseListCell::create(ui::TableViewCellStyle style,
                                                                 std::string reuseIdentifier) {
    auto cell = std::make_shared<MerchandiseListCell>(style, std::move(reuseIdentifier));
    cell->initUI();
    return cell;
}

void MerchandiseListCell::initUI() {
    if (cardView_) return; // built once
    const double W = ui::Screen::main().size().width;
    setFrame({0, 0, W, kRowHeight});
    setBackgroundColor(ui::Color::fromRGB255(250, 249, 249));
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);

    cardView_ = ui::View::create({0, 0, W, kCardHeight});
    cardView_->setBackgroundColor(ui::Color::white());
    addSubview(cardView_);

    // The picture is inset from the card's top and left by the same margin; the texts follow that margin.
    const double margin = 6;
    // With a 105-point card the picture is 93 points square and ends at 99, both across and down.
    const double side = kCardHeight - 2 * margin;
    imageView_ = ui::ImageView::create({margin, margin, side, side});
    cardView_->addSubview(imageView_);

    const double textLeft = imageView_->frame().maxX() + margin;
    // Leaves a margin on both sides of the text: on a 375-point screen the name starts at 105, is
    // 264 wide and ends at 369.
    const double nameWidth = W - imageView_->frame().maxX() - 2 * margin;
    nameLable_ = ui::Label::create({textLeft, margin, nameWidth, side / 2});
    nameLable_->setNumberOfLines(0);
    nameLable_->setLineBreakMode(ui::LineBreakMode::WordWrap);
    nameLable_->setFont(ui::Font::systemFont(15));
    nameLable_->setTextAlignment(ui::TextAlignment::Left);
    cardView_->addSubview(nameLable_);

    // Bottom-aligned with the picture: it starts at 99 - 44 = 55, just below the name, which ends
    // at 52.5.
    priceLable_ = ui::Label::create({textLeft, imageView_->frame().maxY() - 44, 100, 44});
    priceLable_->setTextColor(ui::Color::fromRGB255(221, 39, 39));
    priceLable_->setFont(ui::Font::systemFont(15));
    priceLable_->setTextAlignment(ui::TextAlignment::Left);
    cardView_->addSubview(priceLable_);

    // Takes the width the price leaves over, so its right edge meets the name's: 205 + 164 = 369
    // on a 375-point screen. The zero y is provisional; the next line centres the label on the
    // price.
    salesMonthLable_ = ui::Label::create({priceLable_->frame().maxX(), 0, nameWidth - 100, 44});
    salesMonthLable_->setCenter({salesMonthLable_->center().x, priceLable_->center().y});
    salesMonthLable_->setFont(ui::Font::systemFont(13));
    salesMonthLable_->setTextColor(ui::Color::fromRGB255(189, 189, 189));
    salesMonthLable_->setTextAlignment(ui::TextAlignment::Right);
    cardView_->addSubview(salesMonthLable_);
}

std::string MerchandiseListCell::priceText(const base::Json& goods) {
    return "\u00a5" + KVRMoney::fromJsonOrZero(base::objectForKeyNotNull(goods, "merchandise_price")).oneDecimalText();
}

std::string MerchandiseListCell::salesMonthText(const base::Json& goods) {
    // A missing figure leaves the text after the colon empty.
    return "月销量：" + api::readScalarText(goods, "sales_month").value_or("");
}

void MerchandiseListCell::loadDataWithDict(const base::Json& goods) {
    initUI();
    auto placeholder = ui::Image::named("placeholder");
    auto url = api::readScalarText(goods, "merchandise_url");
    // An empty address counts as missing and takes the placeholder path.
    if (url && !url->empty()) {
        imageView_->setImageWithURL(*url, placeholder);
    } else {
        // A load begun for the cell's former row could still finish and cover the placeholder, so
        // it is cancelled before the image is set.
        imageView_->cancelImageLoad();
        imageView_->setImage(placeholder);
    }
    // A missing name becomes empty text, which also clears the name of the former row.
    nameLable_->setText(api::readScalarText(goods, "merchandise_name").value_or(""));
    priceLable_->setText(priceText(goods));
    salesMonthLable_->setText(salesMonthText(goods));
}
