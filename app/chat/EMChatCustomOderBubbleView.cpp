/*
 * Adds a picture, a name and a price to the centre area of the shared order card. The views are
 * placed once, in the constructor, and showCard refills them from the card's JSON.
 */
#include "app/chat/EMChatCustomOderBubbleView.h"

#include "app/chat/ChatCard.h"
#include "app/chat/ChatCardViews.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

EMChatCustomOderBubbleView::EMChatCustomOderBubbleView() : EMChatOrderCardBubbleView(kBubbleSize.height, 90, 115) {
    // Frames are relative to the centre view, not the bubble. The picture ends at x = 80 and the
    // texts start at 85; the name spans 10 to 45 down and the price follows directly.
    imageView_ = ui::ImageView::create({10, 5, 70, 70});
    imageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    imageView_->setAccessibilityIdentifier("imageView");
    centerView()->addSubview(imageView_);
    nameLabel_ = ChatCardViews::label({85, 10, 120, 35}, 13, ui::Color::black(), "nameLabel");
    nameLabel_->setNumberOfLines(2);
    centerView()->addSubview(nameLabel_);
    priceLabel_ = ChatCardViews::label({85, 45, 120, 15}, 13, ui::Color::red(), "priceLabel");
    centerView()->addSubview(priceLabel_);
}

void EMChatCustomOderBubbleView::showCard(const base::Json& ext, const base::Json* card) {
    nameLabel_->setText(ChatCard::text(card, "desc"));
    priceLabel_->setText(ChatCard::text(card, "price"));
    // No picture of its own while the card's picture downloads, unless the message names one.
    imageView_->setImageWithURL(ChatCard::text(card, "img_url"), ChatCardViews::placeholder(ext));
}

// Gives 162, which is 16 points more than the bubble's own 146.
double EMChatCustomOderBubbleView::heightForBubbleWithObject(const MessageModel&) { return kPlannedHeight; }
