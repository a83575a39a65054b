/*
 * Shows one review photo in a square whose side comes from CommentDetailCell::photoSide. The
 * picture view is built once, follows the content view at each layout, and is emptied when the
 * address is missing.
 */
#include "app/reviews/commentImageCell.h"

#include <nlohmann/json.hpp>

#include "app/reviews/CommentDetailCell.h"
#include "app/reviews/ReviewReplyValues.h"
#include "app/reviews/ReviewViewParts.h"

commentImageCell::commentImageCell() { initUI(); }

void commentImageCell::initUI() {
    if (imageView) return;
    const double side = CommentDetailCell::photoSide();
    auto frame = this->frame();
    frame.size = {side, side};
    setFrame(frame);
    setBackgroundColor(ui::Color::lightGray());
    imageView = ui::ImageView::create({0, 0, side, side});
    // Filling the square makes a photo that is not square overflow it, so clipping is needed to
    // keep it inside the cell.
    imageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    imageView->setClipsToBounds(true);
    imageView->setAccessibilityIdentifier("imageView");
    contentView()->addSubview(imageView);
}

void commentImageCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    // Keeps the picture filling the cell when its size differs from the one set in initUI.
    if (imageView) imageView->setFrame(contentView()->bounds());
}

void commentImageCell::loadUrl(const std::string& url) {
    initUI();
    reviewparts::showPicture(*imageView, url);
}

void commentImageCell::loadData(const base::Json& photo) { loadUrl(reviewreply::text(photo, "url")); }
