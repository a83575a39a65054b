/*
 * Shows one of three faces in a reusable grid slot, all through a single image view. Each load
 * method first makes sure that view exists, then sets the background, the picture and the
 * accessibility label, so nothing of those remains from the slot's previous use.
 */
#include "app/reviews/KVRAddCommentImageCell.h"

#include "platform/ui/Image.h"

void KVRAddCommentImageCell::ensureImageView() {
    if (imageView) return;
    imageView = ui::ImageView::create(contentView()->bounds());
    imageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    imageView->setClipsToBounds(true);
    imageView->setAccessibilityIdentifier("imageView");
    contentView()->addSubview(imageView);
}

// Follows the slot's size after a resize; before the first load there is no image view to fit.
void KVRAddCommentImageCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    if (imageView) imageView->setFrame(contentView()->bounds());
}

void KVRAddCommentImageCell::loadImage(const std::shared_ptr<ui::Image>& image) {
    ensureImageView();
    setBackgroundColor(ui::Color::clear());
    // Set again on each load, because a reused slot may come from loadAddStyle, which stretches
    // its picture to fill.
    imageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    imageView->setImage(image);
    setAccessibilityLabel("photo");
}

void KVRAddCommentImageCell::loadAddStyle() {
    ensureImageView();
    setBackgroundColor(ui::Color::white());
    imageView->setContentMode(ui::ContentMode::ScaleToFill);
    imageView->setImage(ui::Image::named("AlbumAddBtn"));
    setAccessibilityLabel("add");
}

void KVRAddCommentImageCell::loadUnSelectStyle() {
    ensureImageView();
    setBackgroundColor(ui::Color::white());
    // Drops the picture left by an earlier use, so only the white background shows.
    imageView->setImage(nullptr);
    setAccessibilityLabel("inactive");
}
