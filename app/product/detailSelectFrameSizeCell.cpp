/*
 * Shows a frame width in a rounded label that has three looks. Each style setter sets text colour,
 * border width and fill together, so a tile can go from one look to another without traces of the
 * last.
 */
#include "app/product/detailSelectFrameSizeCell.h"

#include "app/api/records/RecordReading.h"
#include "app/kit/UIViewDDAddition.h"
#include "platform/base/Format.h"
#include "platform/ui/Screen.h"

void detailSelectFrameSizeCell::buildIfNeeded() {
    if (sizeLable_) return;
    const double W = ui::Screen::main().size().width;
    // On a screen 320 wide this is 255 × 2 ÷ 3 = 170.
    sizeLable_ = ui::Label::create({0, 0, (W - 65) * 2 / 3, 30});
    // Uses the tile's height at the first build; in a tile 40 high the label runs from 5 to 35.
    UIViewDDAddition::setCenterY(*sizeLable_, bounds().height() / 2);
    sizeLable_->setFont(ui::Font::systemFont(14));
    sizeLable_->setTextAlignment(ui::TextAlignment::Center);
    sizeLable_->setCornerRadius(3);
    sizeLable_->setClipsToBounds(true);
    contentView()->addSubview(sizeLable_);
}

void detailSelectFrameSizeCell::setCellWithDict(const base::Json& sizeEntry) {
    buildIfNeeded();
    // A width of 138 reads "镜框总宽138mm".
    sizeLable_->setText(base::format("镜框总宽%ldmm", api::readInteger(sizeEntry, "frame_width")));
}

void detailSelectFrameSizeCell::setSelecteStyle() {
    buildIfNeeded();
    sizeLable_->setTextColor(ui::Color::white());
    sizeLable_->setBorderWidth(0);
    sizeLable_->setBackgroundColor(ui::Color::fromRGB255(221, 39, 39));
}

void detailSelectFrameSizeCell::setUnSelecteStyle() {
    buildIfNeeded();
    sizeLable_->setTextColor(ui::Color::fromRGB255(56, 49, 49));
    sizeLable_->setBorderWidth(1);
    // Only this look has a visible border, so it is the only one that sets the border's colour.
    sizeLable_->setBorderColor(ui::Color::fromRGB255(56, 49, 49));
    sizeLable_->setBackgroundColor(ui::Color::white());
}

void detailSelectFrameSizeCell::setUnableSelecteStyle() {
    buildIfNeeded();
    sizeLable_->setTextColor(ui::Color::fromRGB255(134, 135, 136));
    sizeLable_->setBorderWidth(0);
    sizeLable_->setBackgroundColor(ui::Color::fromRGB255(209, 210, 211));
}
