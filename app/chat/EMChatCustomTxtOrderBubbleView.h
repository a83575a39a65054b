#pragma once

#include "app/chat/EMChatOrderCardBubbleView.h"

// The text-only order card (an order of two or more items): always titled "订单详情", the item count and the total
// in red in its centre.
class EMChatCustomTxtOrderBubbleView : public EMChatOrderCardBubbleView {
public:
    static constexpr ui::Size kBubbleSize{kWidth, 112};
    static constexpr const char* kTitle = "订单详情";

    EMChatCustomTxtOrderBubbleView();
    std::string typeName() const override { return "EMChatCustomTxtOrderBubbleView"; }

    const std::shared_ptr<ui::Label>& countLabel() const { return countLabel_; }
    const std::shared_ptr<ui::Label>& totalPriceLabel() const { return totalPriceLabel_; }

    static double heightForBubbleWithObject(const MessageModel& model);

protected:
    void showCard(const base::Json& ext, const base::Json* card) override;

private:
    std::shared_ptr<ui::Label> countLabel_;
    std::shared_ptr<ui::Label> totalPriceLabel_;
};
