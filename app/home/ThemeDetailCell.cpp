/*
 * Shows one picture that fills the cell, created in the constructor so it is there for every later
 * call.
 */
#include "app/home/ThemeDetailCell.h"

#include "platform/ui/Image.h"

ThemeDetailCell::ThemeDetailCell(const ui::Rect& frame) : ui::CollectionViewCell(frame) {
    imageView_ = ui::ImageView::create(bounds());
    imageView_->setClipsToBounds(true);
    imageView_->setAccessibilityIdentifier("imageView");
    contentView()->addSubview(imageView_);
}

// Follows the content view's bounds, as the constructor's frame may be empty or change later.
void ThemeDetailCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    imageView_->setFrame(contentView()->bounds());
}

void ThemeDetailCell::setCellWithDict(const std::string& url) {
    imageView_->setImageWithURL(url, ui::Image::named("placeholder"));
}
