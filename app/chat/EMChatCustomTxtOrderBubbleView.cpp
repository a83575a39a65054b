#include "app/chat/EMChatCustomTxtOrderBubbleView.h"

#include "app/chat/ChatCard.h"
#include "app/chat/ChatCardViews.h"
#include "platform/ui/Label.h"

// The bottom row stands 16 points below the centre area.
EMChatCustomTxtOrderBubbleView::EMChatCustomTxtOrderBubbleView()
    : EMChatOrderCardBubbleView(kBubbleSize.height, 40, 81) {
    topLabel()->setText(kTitle);
    countLabel_ = ChatCardViews::label({10, 5, 200, 20}, 13, ui::Color::red(), "countLabel");
    centerView()->addSubview(countLabel_);
    // Reaches 10 points below the centre area, which does not clip it.
    totalPriceLabel_ = ChatCardViews::label({10, 30, 200, 20}, 13, ui::Color::red(), "totalPriceLabel");
    centerView()->addSubview(totalPriceLabel_);
}

void EMChatCustomTxtOrderBubbleView::showCard(const base::Json&, const base::Json* card) {
    topLabel()->setText(kTitle);
    countLabel_->setText(ChatCard::text(card, "total_number"));
    totalPriceLabel_->setText(ChatCard::text(card, "price"));
}

double EMChatCustomTxtOrderBubbleView::heightForBubbleWithObject(const MessageModel&) { return kBubbleSize.height; }
