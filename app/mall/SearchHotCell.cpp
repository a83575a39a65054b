/*
 * Draws a word centred in a white box with a thin rounded border. The border belongs to the
 * content view and the label fills the cell, so the look holds at whatever size the grid gives.
 */
#include "app/mall/SearchHotCell.h"

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"

SearchHotCell::SearchHotCell(const ui::Rect& frame) : ui::CollectionViewCell(frame) {
    hotLabel_ = ui::Label::create();
    hotLabel_->setAccessibilityIdentifier("hotLabel");
    hotLabel_->setFont(ui::Font::systemFont(13));
    hotLabel_->setTextColor(ui::Color::fromRGB255(56, 49, 49));
    hotLabel_->setTextAlignment(ui::TextAlignment::Center);
    contentView()->setBackgroundColor(ui::Color::fromRGB255(255, 255, 255));
    contentView()->setBorderWidth(0.5);
    contentView()->setBorderColor(ui::Color::fromRGB255(221, 221, 221));
    contentView()->setCornerRadius(3);
    contentView()->addSubview(hotLabel_);
}

void SearchHotCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    // The text is centred by its alignment, so the label can take the full bounds.
    hotLabel_->setFrame(bounds());
}

void SearchHotCell::setCellWithString(const std::string& text) { hotLabel_->setText(text); }
