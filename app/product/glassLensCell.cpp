/*
 * Builds a lens row with a picture on the left and a bordered box on the right, fills it from a
 * lens entry and marks it as chosen or not. The fill and both style setters call initUI first, so
 * each of them may be the first call on a new row. The fill does not touch the look, so a reused
 * row needs a style setter as well.
 */
#include "app/product/glassLensCell.h"
#include "app/product/ProductPageStyle.h"

#include "app/api/records/RecordReading.h"
#include "app/kit/KVRMoney.h"
#include "app/kit/UIViewDDAddition.h"
#include "platform/base/Format.h"
#include "platform/base/ValueReading.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

namespace {

using Geometry = UIViewDDAddition;

using product_page::kChosenColor;
using product_page::kTextColor;

} // namespace

glassLensCell::glassLensCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {}

void glassLensCell::initUI() {
    // Makes repeated calls harmless: without it each fill would add a second set of views over the
    // first.
    if (imageView_) return;
    const double W = ui::Screen::main().size().width;
    setFrame({0, 0, W - 45, kRowHeight});
    setBackgroundColor(ui::Color::white());
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    auto content = contentView();

    imageView_ = ui::ImageView::create({5, (kRowHeight - 60) / 2, 60, 60});
    imageView_->setBackgroundColor(ui::Color::gray());
    content->addSubview(imageView_);

    // The box ends at W − 50, which leaves 5 points to the right edge of the row.
    bgView_ = ui::View::create({70, (kRowHeight - 60) / 2, W - 120, 60});
    bgView_->setBorderWidth(1);
    bgView_->setCornerRadius(3);
    bgView_->setClipsToBounds(true);
    content->addSubview(bgView_);
    const double boxWidth = Geometry::width(*bgView_);
    const double boxHeight = Geometry::height(*bgView_);

    auto mark = ui::Image::named("lensSelect.png");
    tagView_ = ui::ImageView::create(mark);
    // The upper line is laid out from right to left: mark, price, then the name in what remains.
    // With W = 320 the box is 200 wide and the mark ends at 195; a mark 20 wide would put the
    // price at 127 to 175 and leave the name 125.
    Geometry::setRight(*tagView_, boxWidth - 5);
    // A quarter and three quarters of the 60-point box are 15 and 45, so the two 30-point lines
    // meet exactly in the middle.
    Geometry::setCenterY(*tagView_, boxHeight / 4);
    bgView_->addSubview(tagView_);

    priceLable_ = ui::Label::create({0, 0, 48, 30});
    Geometry::setRight(*priceLable_, Geometry::left(*tagView_));
    Geometry::setCenterY(*priceLable_, boxHeight / 4);
    priceLable_->setFont(ui::Font::systemFont(14));
    priceLable_->setTextColor(kChosenColor);
    priceLable_->setText("¥");
    bgView_->addSubview(priceLable_);

    nameLable_ = ui::Label::create({2, 0, Geometry::left(*priceLable_) - 2, 30});
    Geometry::setCenterY(*nameLable_, boxHeight / 4);
    nameLable_->setFont(ui::Font::systemFont(12));
    bgView_->addSubview(nameLable_);

    decLable_ = ui::Label::create({2, 0, boxWidth - 2, 30});
    Geometry::setCenterY(*decLable_, boxHeight * 3 / 4);
    decLable_->setFont(ui::Font::systemFont(12));
    bgView_->addSubview(decLable_);
}

// The values 0, 600, 0 and 200 give "适合近视0～600度 散光0~200度"; the arguments must keep the order of
// the placeholders.
std::string glassLensCell::fitRangeText(const base::Json& lensEntry) {
    return base::format("适合近视%ld～%ld度 散光%ld~%ld度", api::readInteger(lensEntry, "degree_min"),
                        api::readInteger(lensEntry, "degree_max"), api::readInteger(lensEntry, "cylinder_min"),
                        api::readInteger(lensEntry, "cylinder_max"));
}

void glassLensCell::setCellWithDict(const base::Json& lensEntry) {
    initUI();
    nameLable_->setText(api::readScalarText(lensEntry, "name").value_or(""));
    imageView_->setImageWithURL(api::readScalarText(lensEntry, "glass_lens_image").value_or(""),
                                ui::Image::named("home_placeholder"));
    priceLable_->setText("¥" + KVRMoney::fromJsonOrZero(base::objectForKeyNotNull(lensEntry, "price")).oneDecimalText());
    decLable_->setText(fitRangeText(lensEntry));
}

void glassLensCell::setSelectStyle() {
    initUI();
    bgView_->setBorderColor(kChosenColor);
    tagView_->setHidden(false);
    nameLable_->setTextColor(kChosenColor);
    decLable_->setTextColor(kChosenColor);
}

// Hiding the mark does not move the price or the name, because their positions were fixed in
// initUI. The price keeps its colour in both looks.
void glassLensCell::setUnSelectStyle() {
    initUI();
    bgView_->setBorderColor(ui::Color::fromRGB255(172, 172, 172));
    tagView_->setHidden(true);
    nameLable_->setTextColor(kTextColor);
    decLable_->setTextColor(kTextColor);
}
