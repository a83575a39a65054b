/*
 * Draws the product card from the JSON carried in the message's extension. The constructor creates
 * empty views, setModel fills them from the card's fields, and layoutSubviews gives them fixed
 * frames that are the same for own and received messages.
 */
#include "app/chat/EMChatCustomBubbleView.h"

#include "app/chat/ChatCard.h"
#include "app/chat/ChatCardViews.h"
#include "app/chat/MessageModel.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

EMChatCustomBubbleView::EMChatCustomBubbleView() {
    topLabel_ = ChatCardViews::label({}, 14, ui::Color::black(), "topLabel");
    // Shown only until the first setModel, which replaces it with the card's title.
    topLabel_->setText("我正在看");
    addSubview(topLabel_);
    imageView_ = ui::ImageView::create();
    imageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    imageView_->setAccessibilityIdentifier("imageView");
    addSubview(imageView_);
    nameLabel_ = ChatCardViews::label({}, 13, ui::Color::black(), "nameLabel");
    nameLabel_->setNumberOfLines(2);
    addSubview(nameLabel_);
    priceLabel_ = ChatCardViews::label({}, 13, ui::Color::red(), "priceLabel");
    addSubview(priceLabel_);
}

void EMChatCustomBubbleView::setModel(std::shared_ptr<MessageModel> model) {
    EMChatBaseBubbleView::setModel(std::move(model));
    // Points into the message rather than copying it, and stays null without a model or a message.
    // The stored model keeps the message's data reachable while the fields are read.
    const base::Json* ext = this->model() && this->model()->message ? &this->model()->message->ext() : nullptr;
    const base::Json* card = ext ? ChatCard::cardOf(*ext) : nullptr;
    topLabel_->setText(ChatCard::text(card, "title"));
    nameLabel_->setText(ChatCard::text(card, "desc"));
    priceLabel_->setText(ChatCard::text(card, "price"));
    auto placeholder = ext ? ChatCardViews::placeholder(*ext) : nullptr;
    // The generic failure picture stands in only when the message gives no placeholder of its own.
    if (!placeholder) placeholder = ui::Image::named("imageDownloadFail.png");
    imageView_->setImageWithURL(ChatCard::text(card, "img_url"), std::move(placeholder));
}

ui::Size EMChatCustomBubbleView::sizeThatFits(ui::Size) const { return kBubbleSize; }

double EMChatCustomBubbleView::heightForBubbleWithObject(const MessageModel&) { return kBubbleSize.height; }

// Deliberately empty: without this override the base class would raise its general bubble tap
// event.
void EMChatCustomBubbleView::bubbleViewPressed(ui::TapGestureRecognizer&) {}

void EMChatCustomBubbleView::layoutSubviews() {
    EMChatBaseBubbleView::layoutSubviews();
    topLabel_->setFrame({10, 5, 200, 20});
    // The picture ends at 30 + 70 = 100, inside the height of 106, and the texts end at 55 + 150 =
    // 205, inside the width of 214. A change to kBubbleSize has to be matched here by hand.
    imageView_->setFrame({10, 30, 40, 70});
    nameLabel_->setFrame({55, 30, 150, 35});
    priceLabel_->setFrame({55, 70, 150, 15});
}
