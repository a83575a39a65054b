/*
 * Builds a white list cell with one text label and a hairline under it, both made once in the
 * constructor and placed again at each layout pass.
 */
#include "app/mall/HomeSearchCell.h"

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"

HomeSearchCell::HomeSearchCell(const ui::Rect& frame) : ui::CollectionViewCell(frame) {
    contentView()->setBackgroundColor(ui::Color::fromRGB255(255, 255, 255));
    titleLabel_ = ui::Label::create();
    titleLabel_->setAccessibilityIdentifier("titleLabel");
    titleLabel_->setFont(ui::Font::systemFont(14));
    titleLabel_->setTextColor(ui::Color::fromRGB255(56, 49, 49));
    line_ = ui::View::create();
    line_->setBackgroundColor(ui::Color::fromRGB255(237, 237, 237));
    contentView()->addSubview(titleLabel_);
    contentView()->addSubview(line_);
}

void HomeSearchCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    const double w = bounds().width();
    const double h = bounds().height();
    titleLabel_->setFrame({15, 0, w - 30, h});
    // The line starts under the text but runs to the right edge: in a 320 by 44 cell it covers x
    // 15 to 320 at y 43.5.
    line_->setFrame({15, h - 0.5, w - 15, 0.5});
}

void HomeSearchCell::setCellWithString(const std::string& text) { titleLabel_->setText(text); }
