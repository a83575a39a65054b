/*
 * Shows one colour entry as a picture with a caption and marks it as chosen or not. The parts are
 * created by whichever method runs first, and the style setters touch only the caption's colour
 * and the picture's border, so they can run before or after the fill.
 */
#include "app/product/detailSelectFrameColorCell.h"

#include "app/api/records/RecordReading.h"
#include "platform/ui/Image.h"

void detailSelectFrameColorCell::buildIfNeeded() {
    if (imageView_) return;
    // Taken from the bounds at the first build and not updated later, so the tile needs its final
    // width by then. At a width of 80 the picture fills 0 to 80 and the caption 80 to 115.
    const double width = bounds().width();
    imageView_ = ui::ImageView::create({0, 0, width, width});
    imageView_->setBackgroundColor(ui::Color::gray());
    imageView_->setBorderColor(ui::Color::fromRGB255(221, 39, 39));
    contentView()->addSubview(imageView_);
    tittleLable_ = ui::Label::create({0, width, width, kCaptionHeight});
    tittleLable_->setFont(ui::Font::systemFont(14));
    tittleLable_->setTextAlignment(ui::TextAlignment::Center);
    tittleLable_->setTextColor(ui::Color::fromRGB255(56, 49, 49));
    contentView()->addSubview(tittleLable_);
}

void detailSelectFrameColorCell::setCellWithDict(const base::Json& colorEntry) {
    buildIfNeeded();
    imageView_->setImageWithURL(api::readScalarText(colorEntry, "thumbnail").value_or(""),
                                ui::Image::named("placeholder"));
    tittleLable_->setText(api::readScalarText(colorEntry, "color_name").value_or(""));
}

void detailSelectFrameColorCell::setSelecteStyle() {
    buildIfNeeded();
    tittleLable_->setTextColor(ui::Color::fromRGB255(221, 39, 39));
    imageView_->setBorderWidth(1);
    imageView_->setBorderColor(ui::Color::fromRGB255(221, 39, 39));
}

void detailSelectFrameColorCell::setUnSelecteStyle() {
    buildIfNeeded();
    tittleLable_->setTextColor(ui::Color::fromRGB255(56, 49, 49));
    // The border colour needs no reset, as nothing is drawn at width 0.
    imageView_->setBorderWidth(0);
}
