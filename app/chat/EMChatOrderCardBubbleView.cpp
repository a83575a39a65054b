/*
 * Builds the frame shared by the order cards and fills the texts they have in common. The
 * constructor fixes the positions from the measures a subclass passes. setModel then works as a
 * template: the base class stores the model, the shared labels take their texts from the card's
 * JSON, and showCard lets the subclass fill the centre.
 */
#include "app/chat/EMChatOrderCardBubbleView.h"

#include <nlohmann/json.hpp>

#include "app/chat/ChatCard.h"
#include "app/chat/ChatCardViews.h"
#include "app/chat/MessageModel.h"
#include "platform/ui/Label.h"

EMChatOrderCardBubbleView::EMChatOrderCardBubbleView(double height, double centreHeight, double bottomRowY)
    : EMChatBaseBubbleView({0, 0, kWidth, height}) {
    // The order number's label ends 16 points in from the right edge; the time label spans from the left margin to
    // the same edge, the status shares its row, right-aligned.
    topLabel_ = ChatCardViews::label({10, 5, 100, 20}, 13, ui::Color::black(), "topLabel");
    addSubview(topLabel_);
    orderNumberLabel_ = ChatCardViews::label({78, 5, 150, 20}, 12, ChatCardViews::grey(), "orderNumberLabel",
                                             ui::TextAlignment::Right);
    addSubview(orderNumberLabel_);
    centerView_ = ui::View::create({0, 25, kWidth, centreHeight});
    centerView_->setBackgroundColor(ui::Color::clear());
    centerView_->setOpaque(false);
    centerView_->setAccessibilityIdentifier("centerView");
    addSubview(centerView_);
    timeLabel_ = ChatCardViews::label({10, bottomRowY, 218, 20}, 12, ChatCardViews::grey(), "timeLabel");
    addSubview(timeLabel_);
    statusLabel_ = ChatCardViews::label({78, bottomRowY, 150, 20}, 13, ui::Color::red(), "statusLabel",
                                        ui::TextAlignment::Right);
    addSubview(statusLabel_);
}

void EMChatOrderCardBubbleView::setModel(std::shared_ptr<MessageModel> model) {
    EMChatBaseBubbleView::setModel(std::move(model));
    // Stands in when there is no model or message. Being a static object and not a temporary, it
    // lets `ext` bind by reference in both cases, without copying the JSON.
    static const base::Json noExt = base::Json::object();
    const base::Json& ext = this->model() && this->model()->message ? this->model()->message->ext() : noExt;
    const base::Json* card = ChatCard::cardOf(ext);
    // `card` may be nullptr and is passed on unchecked, so the shared labels are written for a
    // message without a card too and drop the previous message's texts.
    topLabel_->setText(ChatCard::text(card, "title"));
    orderNumberLabel_->setText(ChatCard::text(card, "order_title"));
    timeLabel_->setText(ChatCard::text(card, "time"));
    statusLabel_->setText(ChatCard::text(card, "status"));
    // Comes last, when the shared labels already hold this message's texts, and also runs without
    // a card, so the subclass can clear its centre.
    showCard(ext, card);
}

void EMChatOrderCardBubbleView::bubbleViewPressed(ui::TapGestureRecognizer&) {}
